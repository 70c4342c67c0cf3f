// A worker thread in the manner of a suspended-start thread class: the object
// is built first, its thread runs Execute only after Resume, it can be asked
// to stop (Terminate, seen through Terminated) and, with FreeOnTerminate set,
// it deletes itself once Execute has returned.
#pragma once

#include <atomic>

namespace platform {

class TThread {
public:
    // A thread is always built suspended: Resume starts it once the derived
    // object is complete.
    TThread();
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    void Resume();
    void Terminate() noexcept { terminated_.store(true, std::memory_order_relaxed); }
    bool Terminated() const noexcept { return terminated_.load(std::memory_order_relaxed); }

    bool FreeOnTerminate = false;

protected:
    virtual void Execute() = 0;

private:
    static void Run(TThread* self);

    std::atomic<bool> terminated_{false};
    bool started_ = false;
    struct Handle;
    Handle* handle_ = nullptr;
};

}  // namespace platform
