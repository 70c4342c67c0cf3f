// The piano roll in the Win32 player window: a child window that paints the
// frames roll.h lays out, and tells of the notes the user clicks.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>

#include "converter/core/roll.h"

namespace converter::win32 {
// Registers a window class of this program's own, with the arrow cursor and
// background (none: the window paints all of itself).
void RegisterOwnClass(const wchar_t* name, WNDPROC procedure, HBRUSH background, UINT style = 0);

// Makes the view, a child of parent (without one, a hidden window of its own).
HWND CreateRollView(HWND parent, int x, int y, int width, int height);
// Shows a moment; the view repaints only when it changes.
void ShowRoll(HWND view, const roll::Moment& moment);
// Tells chosen of a note the user clicks (play false) or double-clicks
// (play true) with the left button, by the byte of its letter in the text.
// A click beside every note tells nothing.
void OnNoteChosen(HWND view, std::function<void(std::size_t letter, bool play)> chosen);
// The frame of what a view shows at its size.
roll::Frame RollFrame(HWND view);
// Paints a frame into a device context, over width by height pixels.
void PaintRoll(HDC dc, const roll::Frame& frame, int width, int height);

}  // namespace converter::win32
