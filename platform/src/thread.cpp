#include "platform/thread.h"

#include "platform/stop.h"

#include <thread>

namespace platform {

struct WorkerThread::Handle {
    std::thread thread;
};

WorkerThread::WorkerThread() = default;

WorkerThread::~WorkerThread()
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

void WorkerThread::Run(WorkerThread* self)
{
    try {
        self->Work();
    } catch (...) {
        // An exception that leaves Work ends the thread quietly.
    }
    if (self->DeleteWhenDone) delete self;
}

void WorkerThread::Start()
{
    if (started_) return;
    started_ = true;
    const NewThreadsLeaveStops stopsStayWithTheProgram;
    if (DeleteWhenDone) {
        // The thread may free the object at any moment once it runs, so
        // nothing of the object is touched after the start.
        std::thread(&WorkerThread::Run, this).detach();
        return;
    }
    handle_ = new Handle;
    handle_->thread = std::thread(&WorkerThread::Run, this);
}

}  // namespace platform
