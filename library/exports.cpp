// The exports: a conversion started on a worker thread of its own, one at a
// time, told of by nothing but the busy flag and the files it writes.
#include <cstring>
#include <mutex>
#include <string>

#include "library/conversion.h"
#include "library/job.h"
#include "pelmo.h"
#include "platform/folder_handle.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/thread.h"

namespace pelmo {

std::atomic<std::uint8_t> JobRunning{0};

// The worker of a job started by zow2wav: it reads the text and converts it;
// whatever happens, the job ends quietly.
class ExportedJob : public platform::WorkerThread {
public:
    explicit ExportedJob(std::string textPath) : textPath_(std::move(textPath))
    {
        JobRunning.store(1);
        DeleteWhenDone = true;
    }

protected:
    void Work() override
    {
        try {
            // The text is read through the handle the job then works in.
            platform::FolderHandle folder;
            folder.Open(platform::path::FolderOf(textPath_));
            const std::vector<std::uint8_t> text = ReadTextFile(textPath_);
            ConversionRequest request;
            request.textPath = textPath_;
            request.text = &text;
            request.stopRequested = [this] { return StopAsked(); };
            Convert(request);
        } catch (...) {
            // No text to read, or no memory to hold it: nothing is made.
        }
        EndJob(this);
    }

private:
    std::string textPath_;
};

namespace {

// The worker of the running job; null when none runs.
ExportedJob* CurrentJob = nullptr;
// Guards CurrentJob and the moments JobRunning changes, so that zostop never
// reaches a worker that has already freed itself.
std::mutex JobLock;

}  // namespace

void EndJob(platform::WorkerThread* job)
{
    std::lock_guard<std::mutex> lock(JobLock);
    if (CurrentJob != job) return;
    CurrentJob = nullptr;
    JobRunning.store(0);
}

}  // namespace pelmo

using pelmo::JobRunning;

extern "C" {

PELMO_API void PELMO_CALL zostop(void)
{
    std::lock_guard<std::mutex> lock(pelmo::JobLock);
    if (JobRunning.load() == 1 && pelmo::CurrentJob) pelmo::CurrentJob->AskToStop();
}

PELMO_API std::int32_t PELMO_CALL zorun(void)
{
    return JobRunning.load() == 1 ? 1 : 0;
}

PELMO_API void PELMO_CALL zow2wav(const char* path)
{
    // A path longer than the library holds is refused whole: cut, it would
    // name another file.
    if (path && strnlen(path, 256) > 255) return;
    std::lock_guard<std::mutex> lock(pelmo::JobLock);
    // Testing and setting the flag is one step, so callers on several
    // threads start exactly one job.
    std::uint8_t idle = 0;
    if (!JobRunning.compare_exchange_strong(idle, 1)) return;
    // The worker runs the library's code: once a job has started, unloading
    // the library must not take that code away from it.
    static std::once_flag pinned;
    std::call_once(pinned, [] { platform::KeepModuleLoaded(&JobRunning); });
    std::string text;
    if (path) text.assign(path);
    try {
        auto* job = new pelmo::ExportedJob(text);
        pelmo::CurrentJob = job;
        job->Start();
    } catch (...) {
        pelmo::CurrentJob = nullptr;
        JobRunning.store(0);
    }
}

}  // extern "C"
