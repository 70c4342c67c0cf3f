#include "editor/win32/reading_view_win32.h"

#include <commctrl.h>
#include <richedit.h>
#include <richole.h>
#include <tom.h>
#include <windowsx.h>

#include <algorithm>
#include <utility>

#include "editor/core/textbytes.h"
#include "editor/win32/wide_win32.h"

namespace {

constexpr UINT_PTR kReadTimer = 0x5201;
constexpr UINT_PTR kCaretTimer = 0x5202;
// The caret and the scrolling move without a message to the box's parent:
// they are looked at this often (milliseconds).
constexpr UINT kCaretPoll = 150;
constexpr int kTipWidth = 420;
// The box's view, and its own window procedure.
constexpr wchar_t kViewProperty[] = L"PelmoReadingView";
constexpr wchar_t kProcProperty[] = L"PelmoBoxProc";
// The text object model's document.
const GUID kTextDocument = {0x8CC497C0, 0xA1DF, 0x11CE, {0x80, 0x98, 0x00, 0xAA, 0x00, 0x47, 0xBE, 0x5D}};

COLORREF ColorOf(std::uint32_t rgb)
{
    return RGB(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
}

// A look as one number: the text colour and the background, each with a
// bit for a colour of its own; kAuto is the box's own look throughout.
constexpr std::uint64_t kAuto = 0;
constexpr std::uint64_t kUnknown = ~std::uint64_t{0};

std::uint64_t KeyOf(const editor::Look& look)
{
    const std::uint64_t text = look.text ? 0x1000000u | *look.text : 0;
    const std::uint64_t background = look.background ? 0x1000000u | *look.background : 0;
    return text | background << 32;
}

// The rich edit library, loaded once and kept for the program's life.
bool RichEditLoaded()
{
    static const HMODULE library = LoadLibraryW(L"msftedit.dll");
    return library != nullptr;
}

LRESULT CharacterFromPoint(HWND box, LONG x, LONG y)
{
    POINTL point{x, y};
    return SendMessageW(box, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&point));
}

}  // namespace

HWND CreateRichTextBox(HWND window, int id, const RECT& place, HFONT font)
{
    if (!RichEditLoaded()) return nullptr;
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
    // Long lines wrap (no horizontal scrolling).  Text is not dragged with
    // the mouse, so that a file dropped on the box reaches the window.
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                        ES_WANTRETURN | ES_NOOLEDRAGDROP;
    HWND box = CreateWindowExW(WS_EX_CLIENTEDGE, MSFTEDIT_CLASS, L"", style, place.left, place.top,
                               place.right - place.left, place.bottom - place.top, window,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    if (!box) return nullptr;
    SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // The font's Japanese character set, for the text typed as well.
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    format.dwMask = CFM_CHARSET;
    format.bCharSet = SHIFTJIS_CHARSET;
    SendMessageW(box, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
    SendMessageW(box, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    // Every character in the box's one font, Japanese ones too.
    const LRESULT options = SendMessageW(box, EM_GETLANGOPTIONS, 0, 0);
    SendMessageW(box, EM_SETLANGOPTIONS, 0, options & ~(IMF_AUTOFONT | IMF_AUTOFONTSIZEADJUST | IMF_DUALFONT));
    // No length limit of the program's own: whatever a text file may hold.
    SendMessageW(box, EM_EXLIMITTEXT, 0, static_cast<LPARAM>(editor::kLargestText));
    SendMessageW(box, EM_SETEVENTMASK, 0, ENM_CHANGE);
    return box;
}

std::u16string BoxUnits(HWND box)
{
    GETTEXTLENGTHEX length{GTL_DEFAULT, 1200};
    const LRESULT n = SendMessageW(box, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
    if (n <= 0) return {};
    std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
    GETTEXTEX get{};
    get.cb = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    get.flags = GT_DEFAULT;  // a line break is one CR, as the box counts it
    get.codepage = 1200;
    const LRESULT got = SendMessageW(box, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(text.data()));
    return std::u16string(text.begin(), text.begin() + std::clamp<LRESULT>(got, 0, n));
}

ReadingView::ReadingView(HWND window, HWND box, HWND hints, StatusLineView& status)
    : window_(window), box_(box), hints_(hints), status_(status)
{
    IRichEditOle* ole = nullptr;
    if (SendMessageW(box_, EM_GETOLEINTERFACE, 0, reinterpret_cast<LPARAM>(&ole)) && ole) {
        ole->QueryInterface(kTextDocument, reinterpret_cast<void**>(&document_));
        ole->Release();
    }
    SetPropW(box_, kViewProperty, this);
    boxProc_ = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(box_, GWLP_WNDPROC));
    SetPropW(box_, kProcProperty, reinterpret_cast<HANDLE>(boxProc_));
    SetWindowLongPtrW(box_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BoxProc));

    // The box's tool tip: the text of the character under the pointer.
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V1_SIZE;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(box_);
    tool.lpszText = tip_.data();
    SendMessageW(hints_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(hints_, TTM_SETMAXTIPWIDTH, 0, kTipWidth);

    SetTimer(window_, kCaretTimer, kCaretPoll, nullptr);
    units_ = BoxUnits(box_);
    drawn_.assign(units_.size(), kUnknown);
    Read();
}

ReadingView::~ReadingView()
{
    if (IsWindow(window_)) {
        KillTimer(window_, kReadTimer);
        KillTimer(window_, kCaretTimer);
    }
    // A box that outlives the view goes on with its own procedure.
    if (IsWindow(box_)) RemovePropW(box_, kViewProperty);
    if (document_) document_->Release();
}

LRESULT CALLBACK ReadingView::BoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* view = static_cast<ReadingView*>(GetPropW(box, kViewProperty));
    if (view) return view->BoxMessage(message, wParam, lParam);
    const auto proc = reinterpret_cast<WNDPROC>(GetPropW(box, kProcProperty));
    if (message == WM_NCDESTROY) RemovePropW(box, kProcProperty);
    return proc ? CallWindowProcW(proc, box, message, wParam, lParam) : DefWindowProcW(box, message, wParam, lParam);
}

LRESULT ReadingView::BoxMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool control = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    const bool pasteKey = message == WM_KEYDOWN && ((wParam == 'V' && control) || (wParam == VK_INSERT && shift && !control));
    // Only plain text comes in: what is pasted loses its looks.
    if (message == WM_PASTE || pasteKey) {
        SendMessageW(box_, EM_PASTESPECIAL, CF_UNICODETEXT, 0);
        return 0;
    }
    if (message == WM_MOUSEMOVE) PointerAt({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    if (message == WM_NCDESTROY) {
        RemovePropW(box_, kViewProperty);
        RemovePropW(box_, kProcProperty);
        // The box's document goes with the box.
        if (document_) document_->Release();
        document_ = nullptr;
    }
    const LRESULT result = CallWindowProcW(boxProc_, box_, message, wParam, lParam);
    if (message == WM_VSCROLL || message == WM_MOUSEWHEEL || message == WM_SIZE) {
        Colour();
    } else if (MayScroll(message) && !colouring_ && !stale_ &&
               SendMessageW(box_, EM_GETFIRSTVISIBLELINE, 0, 0) != topLine_) {
        // The caret took the box along (keys, a caret placed from a roll or
        // kept by the lit note, a selection dragged past the edge).
        Colour();
    }
    // A text set whole takes the box's own look.
    if (message == WM_SETTEXT) {
        TextChanged();
        drawn_.assign(units_.size(), kAuto);
    }
    return result;
}

void ReadingView::TextChanged()
{
    std::u16string now = BoxUnits(box_);
    // The change as one stretch: the text before it and after it is alike.
    const std::size_t shorter = std::min(now.size(), units_.size());
    const std::size_t head =
        static_cast<std::size_t>(std::mismatch(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(shorter), units_.begin()).first - now.begin());
    const std::size_t tail = static_cast<std::size_t>(
        std::mismatch(now.rbegin(), now.rbegin() + static_cast<std::ptrdiff_t>(shorter - head), units_.rbegin()).first - now.rbegin());
    const std::size_t removed = units_.size() - head - tail, added = now.size() - head - tail;
    units_ = std::move(now);
    if (removed == 0 && added == 0) return;
    // What was put in looks like whatever it stands beside.
    const auto at = drawn_.begin() + static_cast<std::ptrdiff_t>(std::min(head, drawn_.size()));
    drawn_.insert(drawn_.erase(at, at + static_cast<std::ptrdiff_t>(std::min(removed, static_cast<std::size_t>(drawn_.end() - at)))),
                  added, kUnknown);
    // The lit notes move with the text; one the change reached goes out.
    std::vector<editor::UnitRange> lit;
    for (editor::UnitRange r : lit_) {
        if (r.end <= head) {
            lit.push_back(r);
        } else if (r.begin >= head + removed) {
            lit.push_back({r.begin - removed + added, r.end - removed + added});
        }
    }
    lit_ = std::move(lit);
    stale_ = true;
    SetTimer(window_, kReadTimer, units_.size() > editor::kLongText ? editor::kReadingPause : 0, nullptr);
    if (OnEdited) OnEdited(head, removed, added);
}

bool ReadingView::Timer(UINT_PTR id)
{
    if (id == kReadTimer) {
        Read();
        return true;
    }
    if (id != kCaretTimer) return false;
    if (!stale_) {
        ShowCaret();
        if (SendMessageW(box_, EM_GETFIRSTVISIBLELINE, 0, 0) != topLine_) Colour();
    }
    return true;
}

void ReadingView::Refresh()
{
    TextChanged();
    if (stale_) Read();
}

void ReadingView::Read()
{
    KillTimer(window_, kReadTimer);
    std::string bytes = editor::EncodeText(units_, Form, &starts_);
    view_.Read(std::move(bytes), starts_);
    stale_ = false;
    status_.ShowText(view_.StatusAt(0).text);
    caret_ = 0xFFFFFFFF;
    ShowCaret();
    Colour();
}

void ReadingView::ShowCaret()
{
    CHARRANGE selection{};
    SendMessageW(box_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    const auto caret = static_cast<DWORD>(selection.cpMax);
    if (caret == caret_) return;
    caret_ = caret;
    status_.ShowCaret(view_.CaretAt(caret));
}

bool ReadingView::MayScroll(UINT message)
{
    switch (message) {
    case WM_KEYDOWN: case WM_CHAR: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_MOUSEMOVE: case WM_TIMER:
    case EM_SETSEL: case EM_EXSETSEL: case EM_SCROLLCARET: case EM_LINESCROLL: case EM_REPLACESEL:
        return true;
    default:
        return false;
    }
}

void ReadingView::Colour()
{
    if (stale_ || colouring_) return;
    // The messages sent to the box meanwhile come back through BoxMessage.
    colouring_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{colouring_};
    RECT area;
    GetClientRect(box_, &area);
    const auto first = static_cast<std::size_t>(std::max<LRESULT>(CharacterFromPoint(box_, area.left, area.top), 0));
    const auto last = static_cast<std::size_t>(std::max<LRESULT>(CharacterFromPoint(box_, area.right, area.bottom), 0));
    topLine_ = SendMessageW(box_, EM_GETFIRSTVISIBLELINE, 0, 0);
    Draw(first > editor::kColouredMargin ? first - editor::kColouredMargin : 0, last + editor::kColouredMargin);
}

void ReadingView::Draw(std::size_t from, std::size_t to)
{
    // The box lays a paragraph out whole at each change of its looks: a
    // paragraph as long as a long text keeps the box's own look.
    const auto begin = units_.rfind(u'\r', from == 0 ? 0 : from - 1);
    const auto end = units_.find(u'\r', std::min(to, units_.size()));
    const std::size_t first = begin == std::u16string::npos ? 0 : begin + 1;
    if (std::min(end, units_.size()) > first + editor::kLongText) return;
    std::vector<editor::Look> looks = view_.Looks(from, to, lit_);
    std::erase_if(looks, [&](const editor::Look& look) {
        const std::uint64_t key = KeyOf(look);
        const std::size_t end = std::min(look.to, drawn_.size());
        return look.from < end && std::all_of(drawn_.begin() + static_cast<std::ptrdiff_t>(look.from),
                                              drawn_.begin() + static_cast<std::ptrdiff_t>(end),
                                              [key](std::uint64_t shown) { return shown == key; });
    });
    if (looks.empty() || !document_) return;
    // Meanwhile the box neither redraws, nor tells of changes, nor records
    // them for undo: looks are no edits.
    SendMessageW(box_, WM_SETREDRAW, FALSE, 0);
    const LRESULT events = SendMessageW(box_, EM_SETEVENTMASK, 0, 0);
    long count = 0;
    document_->Undo(tomSuspend, &count);
    for (const editor::Look& look : looks) Apply(look);
    document_->Undo(tomResume, &count);
    SendMessageW(box_, EM_SETEVENTMASK, 0, events);
    SendMessageW(box_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(box_, nullptr, FALSE);
}

void ReadingView::Apply(const editor::Look& look)
{
    ITextRange* range = nullptr;
    if (FAILED(document_->Range(static_cast<long>(look.from), static_cast<long>(look.to), &range)) || !range) return;
    ITextFont* font = nullptr;
    if (SUCCEEDED(range->GetFont(&font)) && font) {
        // Both colours in one step where the box allows it: a copy of the
        // range's font, set whole.
        ITextFont* both = nullptr;
        ITextFont* target = SUCCEEDED(font->GetDuplicate(&both)) && both ? both : font;
        target->SetForeColor(look.text ? static_cast<long>(ColorOf(*look.text)) : static_cast<long>(tomAutoColor));
        target->SetBackColor(look.background ? static_cast<long>(ColorOf(*look.background)) : static_cast<long>(tomAutoColor));
        if (both && FAILED(range->SetFont(both))) {
            font->SetForeColor(look.text ? static_cast<long>(ColorOf(*look.text)) : static_cast<long>(tomAutoColor));
            font->SetBackColor(look.background ? static_cast<long>(ColorOf(*look.background)) : static_cast<long>(tomAutoColor));
        }
        if (both) both->Release();
        font->Release();
        const std::size_t end = std::min(look.to, drawn_.size());
        if (look.from < end)
            std::fill(drawn_.begin() + static_cast<std::ptrdiff_t>(look.from), drawn_.begin() + static_cast<std::ptrdiff_t>(end), KeyOf(look));
    }
    range->Release();
}

void ReadingView::Light(const std::vector<editor::UnitRange>& ranges)
{
    Refresh();
    const std::vector<editor::UnitRange> before = std::exchange(lit_, ranges);
    for (const editor::UnitRange& r : before) Draw(r.begin, r.end);
    for (const editor::UnitRange& r : lit_) Draw(r.begin, r.end);
    if (lit_.empty()) return;
    const auto first = std::min_element(lit_.begin(), lit_.end(), [](const auto& a, const auto& b) { return a.begin < b.begin; });
    ScrollIntoView(first->begin);
}

void ReadingView::ScrollIntoView(std::size_t unit)
{
    RECT area;
    GetClientRect(box_, &area);
    const LRESULT line = SendMessageW(box_, EM_EXLINEFROMCHAR, 0, static_cast<LPARAM>(unit));
    const LRESULT top = SendMessageW(box_, EM_GETFIRSTVISIBLELINE, 0, 0);
    const LRESULT bottom = SendMessageW(box_, EM_EXLINEFROMCHAR, 0, CharacterFromPoint(box_, area.right, area.bottom - 1));
    // The last line may show only in part.
    if (line >= top && line < bottom) return;
    // The line goes a third of the way down the box.
    const LRESULT lines = std::max<LRESULT>(bottom - top, 1);
    SendMessageW(box_, EM_LINESCROLL, 0, line - top - lines / 3);
    Colour();
}

std::size_t ReadingView::CharacterAt(POINT point) const
{
    const LRESULT at = CharacterFromPoint(box_, point.x, point.y);
    if (at <= 0) return 0;
    // The position stands before the character nearest the point: the one
    // under it is the one before when the point lies left of that place.
    POINTL place{};
    SendMessageW(box_, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&place), at);
    return static_cast<std::size_t>(place.x > point.x ? at - 1 : at);
}

void ReadingView::PointerAt(POINT point)
{
    if (stale_) Refresh();
    const std::size_t at = CharacterAt(point);
    std::wstring tip = at < view_.Characters() ? wide::FromProgram(view_.ToolTip(at)) : std::wstring();
    if (tip == tip_) return;
    tip_ = std::move(tip);
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V1_SIZE;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(box_);
    tool.lpszText = tip_.data();
    if (tip_.empty()) SendMessageW(hints_, TTM_POP, 0, 0);
    SendMessageW(hints_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}
