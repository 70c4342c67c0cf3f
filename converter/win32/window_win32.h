// The converter's own small window on Windows, made of the system's own
// controls, shown when nobody reads its console (as when the editor starts
// it): the conversion's progress, then playing with its time and a stop
// button, then what was made, or the failures in an error box.  It shows
// what the job writes to its status, as the Qt window does elsewhere.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "status.h"

namespace converter {

// Runs job on a worker thread while the window shows status, and returns the
// job's exit status once the window has gone.  The window's stop button, and
// closing it, set stop.  A console made for this program alone is given up
// first, so that its empty window goes away.
int RunWithWindow(const char* program, Status& status, std::atomic<bool>& stop, const std::function<int()>& job);

namespace win32 {

// The application title of the window and the error box.
inline constexpr const char* kTitle = "PELMO";

// The window's caption for a piece's title (UTF-8).
std::string Caption(const std::string& title);
// The failures' text for the error box: a headline for each problem, its
// path and its reason (UTF-8).
std::string FailureText(const std::vector<Failure>& failures);
// "1:05" or "1:02:03".
std::string Clock(double seconds);

}  // namespace win32

}  // namespace converter
