// A worker thread whose object is built first and whose thread runs Work
// only once Start is called, so that a derived object is whole before its
// work begins.  It can be asked to stop (AskToStop, seen through StopAsked)
// and, with DeleteWhenDone set, it deletes itself once Work has returned.
#pragma once

#include <atomic>

namespace platform {

class WorkerThread {
public:
    // The thread starts only with Start, once the derived object is whole.
    WorkerThread();
    virtual ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    void Start();
    void AskToStop() noexcept { stopAsked_.store(true, std::memory_order_relaxed); }
    bool StopAsked() const noexcept { return stopAsked_.load(std::memory_order_relaxed); }

    bool DeleteWhenDone = false;

protected:
    virtual void Work() = 0;

private:
    static void Run(WorkerThread* self);

    std::atomic<bool> stopAsked_{false};
    bool started_ = false;
    struct Handle;
    Handle* handle_ = nullptr;
};

}  // namespace platform
