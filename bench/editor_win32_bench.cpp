// The Windows editor with a long text: a 210 KB MML text (with blanks and
// without, in lines of about 60 characters, and on request as one line) in
// the rich edit box, under Wine or Windows.  Measures a
// keystroke at many places of the text, from the key's message sent to the
// box until the window has painted again: alone (a long text is read for
// its colours once typing pauses), and with the text read and the visible
// part coloured at once.  Prints the median and the 95th percentile.
//
//   cmake --preset win64 -DPELMO_BUILD_BENCH=ON
//   cmake --build --preset win64 --target editor_win32_bench
//   WINE_RUN_DISPLAY=xvfb cmake/wine-run 64 build/win64/bench/editor_win32_bench.exe [kilobytes [places]]
//       with places, also the text as one line, typed at that many places
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/win32/editor_window_win32.h"

namespace {

double Milliseconds()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// Handles the messages waiting, as the message loop would between keys.
void Pump()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void Paint(HWND window)
{
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

struct Figures {
    double median, p95;
};

Figures Of(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[std::min(times.size() - 1, times.size() * 95 / 100)]};
}

// Types one character at each of places spread over the text, each timed
// until the window has painted; with read, the text is read and coloured
// before the painting.
Figures Keystrokes(EditorWindow& form, int places, bool read)
{
    std::vector<double> times;
    const auto length = static_cast<std::size_t>(GetWindowTextLengthW(form.TextBox));
    for (int i = 0; i < places; ++i) {
        const auto at = static_cast<WPARAM>(length * static_cast<std::size_t>(2 * i + 1) / static_cast<std::size_t>(2 * places));
        SendMessageW(form.TextBox, EM_SETSEL, at, static_cast<LPARAM>(at));
        SendMessageW(form.TextBox, EM_SCROLLCARET, 0, 0);
        form.Reading->Refresh();
        Paint(form.Handle);
        Pump();
        const double start = Milliseconds();
        SendMessageW(form.TextBox, WM_CHAR, L'c', 1);
        if (read) form.Reading->Refresh();
        Paint(form.Handle);
        times.push_back(Milliseconds() - start);
    }
    return Of(times);
}

void Run(const char* label, const std::string& phrase, std::size_t bytes, std::size_t lineLength, int places)
{
    std::string text = "m100 t024 o4 ";
    std::size_t lineStart = 0;
    while (text.size() < bytes) {
        text += phrase;
        if (lineLength && text.size() - lineStart >= lineLength) {
            text += "\r\n";
            lineStart = text.size();
        }
    }
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    const std::string file = std::string(folder) + "pelmo_editor_win32_bench.txt";
    HANDLE out = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(out);

    EditorWindow form(GetModuleHandleW(nullptr));
    form.ErrorBox = [](HWND, const char* message, const char*, UINT) {
        std::fprintf(stderr, "error: %s\n", message);
        return IDOK;
    };
    form.AskSave = [](const std::string&) { return editor::Answer::DontSave; };
    form.TextDialog.Show = [&](OPENFILENAMEW& dialog) {
        MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, dialog.lpstrFile, static_cast<int>(dialog.nMaxFile));
        return TRUE;
    };
    form.Show(SW_SHOW);
    Pump();
    const double start = Milliseconds();
    form.Run(editor::Command::Open);
    Paint(form.Handle);
    const double open = Milliseconds() - start;
    if (static_cast<std::size_t>(GetWindowTextLengthW(form.TextBox)) < text.size() - text.size() / 20) {
        std::fprintf(stderr, "the text did not arrive\n");
        std::exit(1);
    }
    const Figures alone = Keystrokes(form, places, false);
    const Figures read = Keystrokes(form, places, true);
    std::printf("%s: %zu bytes%s\n", label, text.size(), lineLength ? ", in lines" : ", one line");
    std::printf("  %-28s %8.1f ms\n", "open", open);
    std::printf("  %-28s %8.1f ms median, %6.1f ms 95th percentile   (target: median <= 30)\n", "keystroke", alone.median,
                alone.p95);
    std::printf("  %-28s %8.1f ms median, %6.1f ms 95th percentile\n", "keystroke, read and coloured", read.median,
                read.p95);
    SendMessageW(form.Handle, WM_CLOSE, 0, 0);
    Pump();
    DeleteFileA(file.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const std::size_t bytes = (argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 210) * 1024;
    // One line is one paragraph of the box, which Wine's rich edit lays out
    // whole at every change: a few places only.
    Run("MML with blanks", "cdefgab r +c-e t048 o5 cde o4 ", bytes, 60, 41);
    Run("MML without blanks", "cdefgabrcdeabcgfedcba", bytes, 60, 41);
    if (argc > 2) Run("MML with blanks", "cdefgab r +c-e t048 o5 cde o4 ", bytes, 0, std::atoi(argv[2]));
    return 0;
}
