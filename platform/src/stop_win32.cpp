// Stop requests on Windows: the console's control events.
#include "platform/stop.h"

#include <windows.h>

#include <atomic>
#include <csignal>

namespace platform {

namespace {

std::atomic<void (*)(int)> Handler{nullptr};

BOOL WINAPI OnControl(DWORD event)
{
    void (*handler)(int) = Handler.load();
    if (!handler) return FALSE;
    handler(event == CTRL_C_EVENT ? SIGINT : SIGTERM);
    // After a close, log-off or shutdown event the system ends the program
    // as soon as this returns: the time left is the program's to finish in
    // (its exit ends this thread too).
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) Sleep(4000);
    return TRUE;
}

}  // namespace

void CatchStopRequests(void (*handler)(int signal))
{
    Handler.store(handler);
    SetConsoleCtrlHandler(OnControl, TRUE);
}

void RequestStop(int signal)
{
    if (void (*handler)(int) = Handler.load()) handler(signal);
}

struct NewThreadsLeaveStops::Saved {};

NewThreadsLeaveStops::NewThreadsLeaveStops() = default;
NewThreadsLeaveStops::~NewThreadsLeaveStops() = default;

}  // namespace platform
