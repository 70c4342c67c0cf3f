/*
 * Shows a piano roll in a plain Win32 window and reports the notes clicked in it. CreateRollView
 * registers the window class and makes the window; its ViewState lives from WM_NCCREATE to
 * WM_NCDESTROY behind GWLP_USERDATA, where the functions given the view's handle find it. ShowRoll
 * changes the moment and invalidates the view, so the drawing follows with WM_PAINT: RollFrame
 * lays the moment out and PaintRoll fills it in. Painting and clicks both measure with AreaOf, so
 * the note found under the pointer is the one drawn there.
 */
#include "converter/win32/roll_view_win32.h"

#include <windowsx.h>

#include <string>

namespace converter::win32 {

namespace {

constexpr wchar_t kClassName[] = L"PelmoRoll";

COLORREF Ref(const roll::Colour& c)
{
    return RGB(c.r, c.g, c.b);
}

void Fill(HDC dc, int x, int y, int width, int height, const roll::Colour& c)
{
    // The background colour of ExtTextOut fills a rectangle without a brush.
    const RECT r{x, y, x + width, y + height};
    SetBkColor(dc, Ref(c));
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

void Fill(HDC dc, const roll::Rect& r, const roll::Colour& c)
{
    Fill(dc, r.x, r.y, r.width, r.height, c);
}

// The length is passed, so no terminating zero is counted: the two bytes C3 A9 give one wide
// character. Empty text makes the first call return 0 and gives an empty string.
std::wstring WideText(const std::string& utf8)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

HFONT Font()
{
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

int TextHeight(HWND view)
{
    HDC dc = GetDC(view);
    // The metrics are those of the selected font, so it has to be the one PaintRoll writes the
    // labels with.
    HGDIOBJ old = SelectObject(dc, Font());
    TEXTMETRICW m{};
    GetTextMetricsW(dc, &m);
    SelectObject(dc, old);
    ReleaseDC(view, dc);
    return m.tmHeight > 0 ? static_cast<int>(m.tmHeight) : 13;
}

// What a view holds: the moment it shows, and whom it tells of chosen notes.
struct ViewState {
    roll::Moment moment;
    std::function<void(std::size_t letter, bool play)> chosen;
};

ViewState* StateOf(HWND view)
{
    // Null before WM_NCCREATE has stored the state and after WM_NCDESTROY has cleared it; callers
    // test for that.
    return reinterpret_cast<ViewState*>(GetWindowLongPtrW(view, GWLP_USERDATA));
}

roll::Moment* MomentOf(HWND view)
{
    ViewState* state = StateOf(view);
    return state ? &state->moment : nullptr;
}

roll::Area AreaOf(HWND view)
{
    RECT client;
    GetClientRect(view, &client);
    return {client.right, client.bottom, TextHeight(view)};
}

void Choose(HWND view, LPARAM at, bool play)
{
    ViewState* state = StateOf(view);
    if (!state || !state->chosen) return;
    const auto hit = roll::NoteAt(state->moment, AreaOf(view), GET_X_LPARAM(at), GET_Y_LPARAM(at));
    // Called through a copy: whoever is told may choose another listener.
    if (hit) std::function<void(std::size_t, bool)>(state->chosen)(hit->note->letter, play);
}

// Paints through a bitmap: the view does not flicker while it follows the
// sound.
void Paint(HWND view)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(view, &ps);
    RECT client;
    GetClientRect(view, &client);
    const int width = client.right, height = client.bottom;
    // An empty view draws nothing, but BeginPaint and EndPaint still run: without them the area
    // stays invalid and WM_PAINT keeps coming.
    if (width > 0 && height > 0) {
        HDC memory = CreateCompatibleDC(dc);
        // Made from the window's dc: a new memory dc holds a monochrome bitmap, and one compatible
        // with it would lose the colours.
        HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
        HGDIOBJ old = SelectObject(memory, bitmap);
        PaintRoll(memory, RollFrame(view), width, height);
        BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
        // A bitmap cannot be deleted while a dc has it selected.
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
    }
    EndPaint(view, &ps);
}

LRESULT CALLBACK Procedure(HWND view, UINT message, WPARAM w, LPARAM l)
{
    switch (message) {
    // Goes on to DefWindowProcW, whose TRUE lets the creation continue.
    case WM_NCCREATE: SetWindowLongPtrW(view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new ViewState)); break;
    case WM_NCDESTROY:
        delete StateOf(view);
        SetWindowLongPtrW(view, GWLP_USERDATA, 0);
        break;
    // Tells Windows the erasing is done; the bitmap covers the whole client area anyway.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: InvalidateRect(view, nullptr, FALSE); return 0;
    case WM_PAINT: Paint(view); return 0;
    case WM_LBUTTONDOWN: Choose(view, l, false); return 0;
    case WM_LBUTTONDBLCLK: Choose(view, l, true); return 0;
    default: break;
    }
    return DefWindowProcW(view, message, w, l);
}

}  // namespace

void RegisterOwnClass(const wchar_t* name, WNDPROC procedure, HBRUSH background, UINT style)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    // A name already registered makes this fail and leaves the first class standing, so each new
    // view can come through here again.
    RegisterClassExW(&wc);
}

HWND CreateRollView(HWND parent, int x, int y, int width, int height)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // A double click is told as one, after the click it began with.
    RegisterOwnClass(kClassName, Procedure, nullptr, CS_DBLCLKS);
    // Without a parent the view is a popup that starts hidden.
    return CreateWindowExW(0, kClassName, L"", parent ? WS_CHILD | WS_VISIBLE : WS_POPUP, x, y, width, height, parent,
                           nullptr, instance, nullptr);
}

void ShowRoll(HWND view, const roll::Moment& moment)
{
    roll::Moment* shown = MomentOf(view);
    if (!shown) return;
    if (moment == *shown) return;
    *shown = moment;
    InvalidateRect(view, nullptr, FALSE);
}

void OnNoteChosen(HWND view, std::function<void(std::size_t letter, bool play)> chosen)
{
    if (ViewState* state = StateOf(view)) state->chosen = std::move(chosen);
}

roll::Frame RollFrame(HWND view)
{
    const roll::Moment* shown = MomentOf(view);
    return roll::Layout(shown ? *shown : roll::Moment{}, AreaOf(view));
}

void PaintRoll(HDC dc, const roll::Frame& f, int width, int height)
{
    const roll::Palette& c = roll::Colours();
    Fill(dc, 0, 0, width, height, c.background);
    Fill(dc, 0, 0, f.notes.x, height, c.labels);
    for (const roll::Rect& r : f.sharpRows) Fill(dc, r, c.sharpRow);
    for (int x : f.beats) Fill(dc, x, f.notes.y, 1, f.notes.height, c.beat);
    for (const roll::Bar& b : f.bars) {
        // Voice 0 takes the first colour of each pair, any other voice the second.
        const std::size_t v = b.voice == 0 ? 0 : 1;
        if (!b.lit) {
            Fill(dc, b.rect, c.voice[v]);
            continue;
        }
        Fill(dc, b.rect, c.edge);
        // A lit bar of 10 by 6 keeps a one-pixel edge around an inside of 8 by 4; at 2 pixels or
        // less there is no inside to fill.
        if (b.rect.width > 2 && b.rect.height > 2)
            Fill(dc, b.rect.x + 1, b.rect.y + 1, b.rect.width - 2, b.rect.height - 2, c.lit[v]);
    }
    if (f.line >= 0) Fill(dc, f.line, f.notes.y, 2, f.notes.height, c.line);
    HGDIOBJ old = SelectObject(dc, Font());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, Ref(c.labelText));
    for (const roll::Label& l : f.labels) {
        RECT r{l.rect.x, l.rect.y, l.rect.x + l.rect.width, l.rect.y + l.rect.height};
        const std::wstring text = WideText(l.text);
        // DT_VCENTER works only together with DT_SINGLELINE; without DT_NOPREFIX an ampersand in a
        // label would vanish and underline the next letter.
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    SelectObject(dc, old);
    SetBkMode(dc, OPAQUE);
}

}  // namespace converter::win32
