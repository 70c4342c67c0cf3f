// pelmo_gui.exe: the MML editor on Windows.  One window; the program ends
// when it closes.  pelmo_gui.exe FILE opens FILE as a drop would.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "editor/win32/editor_window_win32.h"
#include "editor/win32/wide_win32.h"

namespace {

// The words of the command line, quotes taken off, as the system's wide
// texts: a name the system's code page cannot hold is refused by name, not
// opened under another.
std::vector<std::wstring> CommandLineWords()
{
    std::vector<std::wstring> words;
    int count = 0;
    if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) words.emplace_back(argv[i]);
        LocalFree(argv);
    }
    return words;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
    EditorWindow window(instance);
    if (!window.Handle) return 1;
    window.Show(showCommand);
    window.OpenCommandLine(CommandLineWords());
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (window.PreTranslateMessage(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
