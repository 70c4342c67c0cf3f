#include "editor/win32/status_line_win32.h"

#include <string>
#include <vector>

namespace {

constexpr UINT_PTR kReadTimer = 0x5201;
constexpr UINT_PTR kCaretTimer = 0x5202;
// The caret moves without a message to its parent: it is looked at this
// often (milliseconds).
constexpr UINT kCaretPoll = 150;

}  // namespace

StatusLineView::StatusLineView(HWND window, HWND memo, HFONT font) : window_(window), memo_(memo)
{
    using namespace editor;
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
    auto label = [&](int left, int top, int width, DWORD align) {
        HWND control = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_NOPREFIX | SS_CENTERIMAGE | align,
                                       left, top, width, kStatusRow, window, nullptr, instance, nullptr);
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return control;
    };
    const int below = kStatusTop + kStatusRow;
    Text = label(kStatusLeft, kStatusTop, kStatusWidth, SS_LEFT);
    // A long name is cut short with an ellipsis, by the system.
    File = label(kStatusLeft, below, kStatusWidth - kStatusCaretWidth, SS_LEFT | SS_PATHELLIPSIS);
    Caret = label(kStatusLeft + kStatusWidth - kStatusCaretWidth, below, kStatusCaretWidth, SS_RIGHT);
    SetTimer(window_, kCaretTimer, kCaretPoll, nullptr);
    Read();
}

void StatusLineView::ShowFile(const std::string& label)
{
    SetWindowTextA(File, label.c_str());
}

void StatusLineView::TextChanged()
{
    SetTimer(window_, kReadTimer, GetWindowTextLengthA(memo_) > editor::kLongText ? editor::kReadingPause : 0, nullptr);
}

bool StatusLineView::Timer(UINT_PTR id)
{
    if (id == kReadTimer) {
        KillTimer(window_, kReadTimer);
        Read();
        return true;
    }
    if (id == kCaretTimer) {
        ShowCaret();
        return true;
    }
    return false;
}

void StatusLineView::Read()
{
    // The box holds the text's bytes as they are saved; its positions count
    // bytes, so each byte stands for itself.
    const int length = GetWindowTextLengthA(memo_);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int got = GetWindowTextA(memo_, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    std::vector<std::uint32_t> starts(text.size() + 1);
    for (std::size_t i = 0; i < starts.size(); ++i) starts[i] = static_cast<std::uint32_t>(i);
    view_.Read(std::move(text), std::move(starts), true);
    const editor::Status status = view_.StatusAt(0);
    SetWindowTextA(Text, status.text.c_str());
    caret_ = 0xFFFFFFFF;
    ShowCaret();
}

void StatusLineView::ShowCaret()
{
    DWORD start = 0, end = 0;
    SendMessageA(memo_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (end == caret_) return;
    caret_ = end;
    SetWindowTextA(Caret, view_.CaretAt(end).c_str());
}
