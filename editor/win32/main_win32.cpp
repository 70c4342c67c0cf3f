// pelmo_gui.exe: the MML editor on Windows.  One window; the program ends
// when it closes.  pelmo_gui.exe FILE opens FILE as a drop would.
#include <windows.h>

#include <cstdlib>

#include "editor/win32/editor_window_win32.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
    EditorWindow window(instance);
    if (!window.Handle) return 1;
    window.Show(showCommand);
    // The words of the command line in the ANSI code page, as the runtime
    // split them (quotes taken off).
    window.OpenCommandLine(__argc, __argv);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (window.PreTranslateMessage(message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}
