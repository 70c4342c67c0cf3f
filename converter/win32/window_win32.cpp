#include "window_win32.h"

#include <windows.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <atomic>
#include <map>
#include <thread>

#include "platform/codepage.h"
#include "platform/paths.h"
#include "roll.h"
#include "roll_view_win32.h"
#include "status_texts.h"

namespace converter {

namespace {

namespace cp = platform::codepage;
using Steady = std::chrono::steady_clock;

constexpr wchar_t kClassName[] = L"PelmoConverterWindow";
constexpr UINT_PTR kTimer = 1;
constexpr int kButton = 100;
// How long the summary of what was made stays.
constexpr auto kCloseDelay = std::chrono::seconds(5);
// The controls below the piano roll, and the window's first size.
constexpr int kControlsHeight = 108;
constexpr int kFirstWidth = 660, kFirstHeight = 348;

std::wstring Wide(const std::string& utf8)
{
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

// A path's file name, as UTF-8 (paths are the system's text).
std::string FileName(const std::string& path)
{
    const std::size_t at = platform::path::LastDelimiter(path, "\\:");
    return cp::SystemToUtf8(at == std::string::npos ? path : path.substr(at + 1));
}

class Window {
public:
    Window(Status& status, std::atomic<bool>& stop) : status_(status), stop_(stop) {}

    bool Create();
    // Runs the message loop until the window has gone; then the failures to
    // show, if any, are in failures.
    void Loop();

    std::vector<Failure> failures;
    std::string title;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    void Refresh();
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
    HWND window_ = nullptr, roll_ = nullptr, headline_ = nullptr, detail_ = nullptr, time_ = nullptr, button_ = nullptr;
    bool finished_ = false;
    bool lingering_ = false;
    Steady::time_point closeAt_;
    std::map<HWND, std::wstring> shown_;
};

bool Window::Create()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Procedure;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);

    const DWORD style = WS_OVERLAPPEDWINDOW;
    RECT r{0, 0, kFirstWidth, kFirstHeight};
    AdjustWindowRect(&r, style, FALSE);
    window_ = CreateWindowExW(0, kClassName, Wide(win32::kTitle).c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                              r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, this);
    if (!window_) return false;
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    auto label = [&](int x, int y, int width, int height, DWORD extra) {
        return CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_NOPREFIX | extra, x, y, width, height,
                               window_, nullptr, instance, nullptr);
    };
    roll_ = win32::CreateRollView(window_, 0, 0, 0, 0);
    headline_ = label(0, 0, 0, 0, 0);
    detail_ = label(0, 0, 0, 0, 0);
    time_ = label(0, 0, 0, 0, 0);
    button_ = CreateWindowExW(0, L"BUTTON", L"停止", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 0,
                              0, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButton)), instance, nullptr);
    Arrange(kFirstWidth, kFirstHeight);
    const auto font = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));
    for (HWND control : {headline_, detail_, time_, button_}) SendMessageW(control, WM_SETFONT, font, FALSE);
    Refresh();
    // The editor that started us keeps the keyboard: F1 there plays again.
    ShowWindow(window_, SW_SHOWNOACTIVATE);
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
        if (self->lingering_) DestroyWindow(window);
        return 0;
    case WM_CLOSE:
        // A window closed while the job runs stops it; the window goes once
        // the job has ended.
        if (self->finished_) DestroyWindow(window);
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
    MoveWindow(time_, 12, below + 76, width - 130, 20, TRUE);
    MoveWindow(button_, width - 92, below + 70, 80, 28, TRUE);
}

void Window::Press()
{
    if (finished_) {
        DestroyWindow(window_);
        return;
    }
    stop_.store(true);
    EnableWindow(button_, FALSE);
}

void Window::Refresh()
{
    if (finished_) {
        if (!lingering_) return;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(closeAt_ - Steady::now()).count();
        if (stop_.load() || left <= 0) {
            DestroyWindow(window_);
            return;
        }
        Set(time_, std::to_string((left + 999) / 1000) + "秒後に閉じます");
        return;
    }

    const Snapshot s = status_.Get();
    win32::ShowRoll(roll_, roll::MomentOf(s));
    title = s.title;
    Set(window_, win32::Caption(s.title));
    char text[64];
    switch (s.phase) {
    case Phase::Starting:
    case Phase::Failed:
    case Phase::Stopped: Set(headline_, PhaseHeadline(s.phase)); break;
    case Phase::Converting:
        Set(headline_, PhaseHeadline(s.phase));
        Set(detail_, FileName(s.wavPath));
        if (s.converted >= 0) {
            std::snprintf(text, sizeof text, "%d%%", static_cast<int>(s.converted * 100));
            Set(time_, text);
        }
        break;
    case Phase::Playing:
        Set(headline_, PhaseHeadline(s.phase));
        Set(detail_, FileName(s.wavPath));
        Set(time_, win32::Clock(s.playedSeconds) + " / " + win32::Clock(s.totalSeconds));
        break;
    case Phase::Made: {
        Set(headline_, PhaseHeadline(s.phase));
        std::string made = FileName(s.made.wav);
        if (!s.made.mld.empty()) {
            made += '\n';
            made += FileName(s.made.mld);
        }
        Set(detail_, made);
        Set(time_, "");
        break;
    }
    }
    if (!s.finished) return;

    finished_ = true;
    // A stop (the button, Ctrl+C, a newer player of the file) closes the
    // window at once, whatever else happened.
    const bool stopped = s.phase == Phase::Stopped || stop_.load();
    if (!stopped && !s.failures.empty()) {
        failures = s.failures;
        DestroyWindow(window_);
    } else if (!stopped && s.phase == Phase::Made && !s.play) {
        // What was made stays a while, or until a click.
        lingering_ = true;
        closeAt_ = Steady::now() + kCloseDelay;
        EnableWindow(button_, TRUE);
        Set(button_, "閉じる");
        Refresh();
    } else {
        DestroyWindow(window_);
    }
}

}  // namespace

namespace win32 {

std::string Caption(const std::string& title)
{
    return title.empty() ? kTitle : title + " - " + kTitle;
}

std::string FailureText(const std::vector<Failure>& failures)
{
    std::string text;
    for (const Failure& f : failures) {
        if (!text.empty()) text += "\n\n";
        text += ProblemHeadline(f.problem);
        // (Appended piece by piece: GCC 12 at -O3 warns falsely about "\n" + a string.)
        for (const std::string* part : {&f.path, &f.reason}) {
            if (part->empty()) continue;
            text += '\n';
            text += cp::SystemToUtf8(*part);
        }
    }
    return text;
}

std::string Clock(double seconds)
{
    const long long whole = seconds > 0 ? static_cast<long long>(std::floor(seconds)) : 0;
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

}  // namespace win32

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
    if (!window.failures.empty()) {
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
        MessageBoxW(nullptr, Wide(win32::FailureText(window.failures)).c_str(),
                    Wide(win32::Caption(window.title)).c_str(), MB_OK | MB_ICONSTOP | MB_SETFOREGROUND);
        shown.store(false);
        closer.join();
    }
    return status.Get().exitStatus;
}

}  // namespace converter
