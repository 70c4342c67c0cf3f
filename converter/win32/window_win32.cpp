#include "converter/win32/window_win32.h"

#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <atomic>
#include <map>
#include <thread>

#include "platform/codepage.h"
#include "platform/paths.h"
#include "converter/core/presenter.h"
#include "converter/core/roll.h"
#include "converter/win32/roll_view_win32.h"

namespace converter {

namespace {


constexpr wchar_t kClassName[] = L"PelmoConverterWindow";
constexpr UINT_PTR kTimer = 1;
constexpr int kButton = 100;
// The controls below the piano roll, and the window's first size.
constexpr int kControlsHeight = 128;
constexpr int kFirstWidth = 660, kFirstHeight = 368;

std::wstring Wide(const std::string& utf8)
{
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

class Window {
public:
    Window(Status& status, std::atomic<bool>& stop) : status_(status), stop_(stop) {}

    bool Create();
    // Runs the message loop until the window has gone; then the failures to
    // show, if any, are in failureText.
    void Loop();

    std::string failureText, failureCaption;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    void Refresh();
    void Draw(const PlayerView& view);
    void ShowBar(const PlayerView& view);
    // Sets a text only when it changes: the window does not flicker.
    void Set(HWND control, const std::string& utf8)
    {
        std::wstring& shown = shown_[control];
        const std::wstring text = Wide(utf8);
        if (text == shown) return;
        shown = text;
        SetWindowTextW(control, text.c_str());
    }
    void Press();
    // Places the roll and the controls in the client area.
    void Arrange(int width, int height);

    Status& status_;
    std::atomic<bool>& stop_;
    HWND window_ = nullptr, roll_ = nullptr, headline_ = nullptr, detail_ = nullptr, bar_ = nullptr, time_ = nullptr,
         button_ = nullptr;
    PlayerPresenter presenter_;
    std::map<HWND, std::wstring> shown_;
    bool barBusy_ = false;
};

bool Window::Create()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    win32::RegisterOwnClass(kClassName, Procedure, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));

    const DWORD style = WS_OVERLAPPEDWINDOW;
    RECT r{0, 0, kFirstWidth, kFirstHeight};
    AdjustWindowRect(&r, style, FALSE);
    window_ = CreateWindowExW(0, kClassName, Wide(kPlayerTitle).c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                              r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, this);
    if (!window_) return false;
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    auto label = [&](int x, int y, int width, int height, DWORD extra) {
        return CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_NOPREFIX | extra, x, y, width, height,
                               window_, nullptr, instance, nullptr);
    };
    roll_ = win32::CreateRollView(window_, 0, 0, 0, 0);
    // A note clicked in the roll takes the editor's caret to it; a double
    // click plays from it.  Without an editor nobody hears of it.
    win32::OnNoteChosen(roll_, [this](std::size_t letter, bool play) {
        // The editor may come to the front: Windows lets a program do so
        // only when the one the user works in allows it.
        AllowSetForegroundWindow(ASFW_ANY);
        status_.ChooseNote(letter, play);
    });
    headline_ = label(0, 0, 0, 0, 0);
    detail_ = label(0, 0, 0, 0, 0);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    bar_ = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window_, nullptr, instance,
                           nullptr);
    SendMessageW(bar_, PBM_SETRANGE32, 0, 1000);
    time_ = label(0, 0, 0, 0, 0);
    button_ = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 0,
                              0, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButton)), instance, nullptr);
    Arrange(kFirstWidth, kFirstHeight);
    const auto font = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));
    for (HWND control : {headline_, detail_, time_, button_}) SendMessageW(control, WM_SETFONT, font, FALSE);
    Refresh();
    // A job that has ended by now leaves nothing to show.
    if (!IsWindow(window_)) return true;
    // The editor that started us keeps the keyboard: F1 there plays again.
    // The window and its controls are painted at once, before the timer
    // can close it: it never appears unpainted.
    ShowWindow(window_, SW_SHOWNOACTIVATE);
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    SetTimer(window_, kTimer, 30, nullptr);
    return true;
}

void Window::Loop()
{
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(window_, &m)) continue;
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

LRESULT CALLBACK Window::Procedure(HWND window, UINT message, WPARAM w, LPARAM l)
{
    auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, message, w, l);
    switch (message) {
    case WM_TIMER: self->Refresh(); return 0;
    case WM_SIZE: self->Arrange(LOWORD(l), HIWORD(l)); return 0;
    case WM_GETMINMAXINFO: {
        RECT r{0, 0, 300, kControlsHeight + 100};
        AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
        reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = {r.right - r.left, r.bottom - r.top};
        return 0;
    }
    case WM_COMMAND:
        if (LOWORD(w) == kButton) self->Press();
        return 0;
    case WM_LBUTTONDOWN:
        if (self->presenter_.Click()) DestroyWindow(window);
        return 0;
    case WM_CLOSE:
        // A window closed while the job runs stops it; the window goes once
        // the job has ended.
        if (self->presenter_.Finished()) DestroyWindow(window);
        else self->Press();
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(window, message, w, l);
    }
}

void Window::Arrange(int width, int height)
{
    const int below = height - kControlsHeight;
    MoveWindow(roll_, 12, 10, width - 24, below - 10, TRUE);
    MoveWindow(headline_, 12, below + 10, width - 24, 20, TRUE);
    MoveWindow(detail_, 12, below + 32, width - 24, 34, TRUE);
    MoveWindow(bar_, 12, below + 70, width - 24, 14, TRUE);
    MoveWindow(time_, 12, below + 96, width - 130, 20, TRUE);
    MoveWindow(button_, width - 92, below + 90, 80, 28, TRUE);
}

void Window::Press()
{
    if (presenter_.Press()) {
        DestroyWindow(window_);
        return;
    }
    stop_.store(true);
    Draw(presenter_.View());
}

void Window::Refresh()
{
    const Snapshot s = status_.Get();
    win32::ShowRoll(roll_, roll::MomentOf(s));
    const PlayerAction action = presenter_.Update(s, stop_.load());
    Draw(presenter_.View());
    switch (action) {
    case PlayerAction::Wait: break;
    case PlayerAction::ShowFailures:
        failureText = presenter_.FailureText();
        failureCaption = presenter_.FailureCaption();
        DestroyWindow(window_);
        break;
    case PlayerAction::Close: DestroyWindow(window_); break;
    }
}

void Window::Draw(const PlayerView& view)
{
    Set(window_, view.caption);
    Set(headline_, view.headline);
    Set(detail_, view.detail);
    Set(time_, view.time);
    Set(button_, view.button);
    EnableWindow(button_, view.buttonEnabled ? TRUE : FALSE);
    ShowBar(view);
}

void Window::ShowBar(const PlayerView& view)
{
    // Busy (the share unknown): the bar runs to and fro.
    if (view.barBusy != barBusy_) {
        barBusy_ = view.barBusy;
        const LONG_PTR style = GetWindowLongPtrW(bar_, GWL_STYLE);
        SetWindowLongPtrW(bar_, GWL_STYLE, barBusy_ ? style | PBS_MARQUEE : style & ~static_cast<LONG_PTR>(PBS_MARQUEE));
        SendMessageW(bar_, PBM_SETMARQUEE, barBusy_ ? TRUE : FALSE, 30);
    }
    if (!barBusy_) SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(view.bar), 0);
}

}  // namespace


namespace {

// Asks one window of a thread to close (a callback of EnumThreadWindows).
BOOL CALLBACK CloseWindowOf(HWND window, LPARAM)
{
    PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

}  // namespace

int RunWithWindow(const char*, Status& status, std::atomic<bool>& stop, const std::function<int()>& job)
{
    // A console the system made for this program alone shows nothing anybody
    // reads; it goes, and the window speaks instead.
    DWORD processes[2] = {};
    if (GetConsoleProcessList(processes, 2) == 1) FreeConsole();

    std::thread worker = RunJob(status, job);
    Window window(status, stop);
    if (window.Create()) window.Loop();
    worker.join();
    if (!window.failureText.empty()) {
        // A stop request (a newer player of the same file, Ctrl+C) closes the
        // box too, so that the program never waits on it for somebody.
        std::atomic<bool> shown{true};
        const DWORD self = GetCurrentThreadId();
        std::thread closer([&] {
            for (; shown.load(); Sleep(20)) {
                if (!stop.load()) continue;
                // Asked again until the box is gone: it may not be up yet.
                EnumThreadWindows(self, CloseWindowOf, 0);
            }
        });
        MessageBoxW(nullptr, Wide(window.failureText).c_str(), Wide(window.failureCaption).c_str(),
                    MB_OK | MB_ICONSTOP | MB_SETFOREGROUND);
        shown.store(false);
        closer.join();
    }
    return status.Get().exitStatus;
}

}  // namespace converter
