/*
 * Brings SIGINT, SIGTERM and the program's own stop requests to one handler. CatchStopRequests
 * must come first, as RequestStop does nothing while no handler is stored.
 */
#include "platform/stop.h"

#include <pthread.h>
#include <signal.h>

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

struct NewThreadsLeaveStops::Saved {
    sigset_t mask;
};

NewThreadsLeaveStops::NewThreadsLeaveStops() : saved_(std::make_unique<Saved>())
{
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    // A new thread inherits its creator's signal mask, so threads started while this object lives
    // have both signals blocked. The old mask is saved for the destructor, which must run on the
    // same thread.
    pthread_sigmask(SIG_BLOCK, &stops, &saved_->mask);
}

NewThreadsLeaveStops::~NewThreadsLeaveStops()
{
    pthread_sigmask(SIG_SETMASK, &saved_->mask, nullptr);
}

}  // namespace platform
