#include "platform/stop.h"

#include <atomic>
#include <csignal>

namespace platform {

namespace {

std::atomic<void (*)(int)> Handler{nullptr};

}  // namespace

void CatchStopRequests(void (*handler)(int signal))
{
    Handler.store(handler);
    std::signal(SIGINT, handler);
    std::signal(SIGTERM, handler);
}

void RequestStop(int signal)
{
    if (void (*handler)(int) = Handler.load()) handler(signal);
}

}  // namespace platform
