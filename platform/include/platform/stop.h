// Requests from outside to stop the program: Ctrl+C, and the system's
// request to end (SIGTERM on POSIX systems; on Windows Ctrl+Break and the
// closing of the console window, the user's logging off or the system's
// shutting down).
#pragma once

#include <memory>

namespace platform {

// From now on such a request calls handler with SIGINT (Ctrl+C) or SIGTERM
// (the others) instead of ending the program.  The handler runs on whatever
// thread the system chooses and should only set flags.  On Windows the
// closing of the console ends the program all the same a few seconds later:
// until then the program can finish what it does.
void CatchStopRequests(void (*handler)(int signal));

// A request to stop that this program makes of itself (on another program's
// behalf): the handler, if one is set, is called with signal as above.
void RequestStop(int signal);

// While one lives, the threads this thread starts leave stop requests to
// the threads that were there before them (on POSIX systems the signals are
// blocked in them), so that a worker busy with samples never takes the
// request in the program's stead.  A program started from such a thread
// gets the requests all the same.  Windows hands its requests to a thread
// of their own: there this does nothing.
class NewThreadsLeaveStops {
public:
    NewThreadsLeaveStops();
    ~NewThreadsLeaveStops();
    NewThreadsLeaveStops(const NewThreadsLeaveStops&) = delete;
    NewThreadsLeaveStops& operator=(const NewThreadsLeaveStops&) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};

}  // namespace platform
