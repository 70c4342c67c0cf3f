// pelmo_gui.exe: the MML editor on Windows.  One window; the program ends
// when it closes.
#include <windows.h>

#include "pelmo_gui0_win32.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
    TForm1 Form1(instance);
    if (!Form1.Handle) return 1;
    Form1.Show(showCommand);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (Form1.PreTranslateMessage(message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}
