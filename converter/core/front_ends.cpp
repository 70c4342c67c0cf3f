#include "converter/core/front_ends.h"

#include <future>
#include <map>
#include <memory>
#include <mutex>

#include "platform/module.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/stop.h"

namespace converter {

namespace {

// A module's entry, looked for once; the answer, found or not, stays.
struct Found {
    std::once_flag looked;
    void* entry = nullptr;
    std::string error;
};
// Loading one module does not hold up the loading of another.
std::mutex foundMutex;
std::map<std::string, std::shared_ptr<Found>> found;
// The sound output being readied.  Declared after what it uses: it is
// destroyed first, and its destructor waits for the thread.
std::future<void> soundPrepared;

}  // namespace

void* FrontEnd(const char* module, const char* entry, std::string& error)
{
    std::shared_ptr<Found> at;
    {
        std::lock_guard<std::mutex> hold(foundMutex);
        std::shared_ptr<Found>& slot = found[std::string(module) + '\n' + entry];
        if (!slot) slot = std::make_shared<Found>();
        at = slot;
    }
    std::call_once(at->looked, [&] {
        const std::string file = platform::path::FolderWithSeparator(platform::ProgramFile()) + module;
        at->entry = platform::LoadModuleEntry(file, entry, at->error);
    });
    error = at->error;
    return at->entry;
}

void PrepareSound(const std::function<void()>& first)
{
    if (soundPrepared.valid()) return;
    const platform::NewThreadsLeaveStops stopsStayWithTheProgram;
    soundPrepared = std::async(std::launch::async, [first] {
        if (first) first();
        // A failure is met again, and told, when the player starts.
        std::string error;
        if (auto prepare = reinterpret_cast<PrepareEntry>(FrontEnd(kSoundModule, kPrepareEntry, error))) prepare();
    });
}

bool PlayThroughModule(SampleStream& samples, const std::atomic<bool>& stop, PlayFailure& failure,
                       const std::function<void(double played, double total)>& progress)
{
    if (soundPrepared.valid()) soundPrepared.get();
    std::string error;
    auto play = reinterpret_cast<PlayEntry>(FrontEnd(kSoundModule, kPlayEntry, error));
    if (!play) {
        // The loader's own words why.
        failure = {true, Message(error)};
        return false;
    }
    return play(samples, stop, failure, progress);
}

}  // namespace converter
