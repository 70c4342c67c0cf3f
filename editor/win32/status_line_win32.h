// The status line under the Windows editor's text box: the whole text's
// figures above, the file's name and those in force at the caret below, from
// the text's view (textview.h).  The system's text box draws its text in one
// colour, so the Windows window shows the status line only.
#pragma once

#include <windows.h>

#include <string>

#include "editor/core/textview.h"

class StatusLineView {
public:
    // Makes the two parts of the line as children of window, in font.
    StatusLineView(HWND window, HWND memo, HFONT font);
    StatusLineView(const StatusLineView&) = delete;
    StatusLineView& operator=(const StatusLineView&) = delete;

    // The text box's text changed: it is read again once the window's
    // messages are handled (a long text once typing pauses).
    void TextChanged();
    // The window's timer messages; true for those of the status line.
    bool Timer(UINT_PTR id);

    // Shows the file's name with its changed mark (editor::FileLabel).
    void ShowFile(const std::string& label);

    HWND Text = nullptr;
    HWND Caret = nullptr;
    HWND File = nullptr;

private:
    void Read();
    void ShowCaret();

    HWND window_;
    HWND memo_;
    editor::TextView view_;
    DWORD caret_ = 0xFFFFFFFF;  // where the caret was last shown
};
