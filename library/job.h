// The exports' job state: the busy flag that zorun reads and the end of a
// job's bookkeeping.  Only the library's own modules include this.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {
class WorkerThread;
}

namespace pelmo {

// 1 while a job runs, else 0.
extern std::atomic<std::uint8_t> JobRunning;

// Ends the bookkeeping of job, if it is still the current one: clears
// JobRunning and the current worker under the lock that zostop takes.
void EndJob(platform::WorkerThread* job);

}  // namespace pelmo
