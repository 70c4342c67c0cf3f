// The status line under the Windows editor's text box: the whole text's
// figures above, the file's name and those in force at the caret below.
// The reading view (reading_view_win32.h) fills it from the text's view.
#pragma once

#include <windows.h>

#include <string>

#include "editor/core/textview.h"

class StatusLineView {
public:
    // Makes the three parts of the line as children of window, in font.
    StatusLineView(HWND window, HFONT font);
    StatusLineView(const StatusLineView&) = delete;
    StatusLineView& operator=(const StatusLineView&) = delete;

    // Shows the file's name with its changed mark (editor::FileLabel).
    void ShowFile(const std::string& label);
    // Shows the whole text's figures, and those at the caret.
    void ShowText(const std::string& figures);
    void ShowCaret(const std::string& figures);

    HWND Text = nullptr;
    HWND Caret = nullptr;
    HWND File = nullptr;
};
