/*
 * Lays out three static labels in two rows as children of the window, and later replaces their
 * texts, each converted from the program's Shift-JIS to UTF-16 on the way.
 */
#include "editor/win32/status_line_win32.h"

#include "editor/win32/wide_win32.h"

StatusLineView::StatusLineView(HWND window, HFONT font)
{
    using namespace editor;
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
    auto label = [&](int left, int top, int width, DWORD align) {
        // SS_NOPREFIX shows an ampersand in a file name as itself instead of underlining the next
        // character; SS_CENTERIMAGE centres the text in the row's height.
        HWND control = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_NOPREFIX | SS_CENTERIMAGE | align,
                                       left, top, width, kStatusRow, window, nullptr, instance, nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return control;
    };
    const int below = kStatusTop + kStatusRow;
    Text = label(kStatusLeft, kStatusTop, kStatusWidth, SS_LEFT);
    // A long name is cut short with an ellipsis, by the system.
    File = label(kStatusLeft, below, kStatusWidth - kStatusCaretWidth, SS_LEFT | SS_PATHELLIPSIS);
    // Starts exactly where File ends, so the two share the lower row without overlapping.
    Caret = label(kStatusLeft + kStatusWidth - kStatusCaretWidth, below, kStatusCaretWidth, SS_RIGHT);
}

void StatusLineView::ShowFile(const std::string& label)
{
    SetWindowTextW(File, wide::FromProgram(label).c_str());
}

void StatusLineView::ShowText(const std::string& figures)
{
    SetWindowTextW(Text, wide::FromProgram(figures).c_str());
}

void StatusLineView::ShowCaret(const std::string& figures)
{
    SetWindowTextW(Caret, wide::FromProgram(figures).c_str());
}
