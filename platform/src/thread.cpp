#include "platform/thread.h"

#include "platform/stop.h"

#include <thread>

namespace platform {

struct TThread::Handle {
    std::thread thread;
};

TThread::TThread() = default;

TThread::~TThread()
{
    // Only a thread that does not free itself keeps a handle; it is waited for.
    if (handle_) {
        if (handle_->thread.joinable()) {
            if (handle_->thread.get_id() == std::this_thread::get_id())
                handle_->thread.detach();
            else
                handle_->thread.join();
        }
        delete handle_;
    }
}

void TThread::Run(TThread* self)
{
    try {
        self->Execute();
    } catch (...) {
        // An exception that leaves Execute ends the thread quietly.
    }
    if (self->FreeOnTerminate) delete self;
}

void TThread::Resume()
{
    if (started_) return;
    started_ = true;
    const NewThreadsLeaveStops stopsStayWithTheProgram;
    if (FreeOnTerminate) {
        // The thread may free the object at any moment once it runs, so
        // nothing of the object is touched after the start.
        std::thread(&TThread::Run, this).detach();
        return;
    }
    handle_ = new Handle;
    handle_->thread = std::thread(&TThread::Run, this);
}

}  // namespace platform
