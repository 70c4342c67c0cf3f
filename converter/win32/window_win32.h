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

#include "converter/core/status.h"

namespace converter {

// Runs job on a worker thread while the window shows status, and returns the
// job's exit status once the window has gone.  The window's stop button, and
// closing it, set stop.  A console made for this program alone is given up
// first, so that its empty window goes away.
int RunWithWindow(const char* program, Status& status, std::atomic<bool>& stop, const std::function<int()>& job);

}  // namespace converter
