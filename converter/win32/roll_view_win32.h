// The piano roll in the Win32 player window: a child window that paints the
// frames roll.h lays out, and nothing else.
#pragma once

#include <windows.h>

#include "converter/core/roll.h"

namespace converter::win32 {
// Registers a window class of this program's own, with the arrow cursor and
// background (none: the window paints all of itself).
void RegisterOwnClass(const wchar_t* name, WNDPROC procedure, HBRUSH background);

// Makes the view, a child of parent (without one, a hidden window of its own).
HWND CreateRollView(HWND parent, int x, int y, int width, int height);
// Shows a moment; the view repaints only when it changes.
void ShowRoll(HWND view, const roll::Moment& moment);
// The frame of what a view shows at its size.
roll::Frame RollFrame(HWND view);
// Paints a frame into a device context, over width by height pixels.
void PaintRoll(HDC dc, const roll::Frame& frame, int width, int height);

}  // namespace converter::win32
