#include "front_ends.h"

#include <map>
#include <mutex>

#include "platform/module.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace converter {

void* FrontEnd(const char* module, const char* entry, std::string& error)
{
    // Each module is looked for once; the answer, found or not, stays.
    static std::mutex mutex;
    static std::map<std::string, std::pair<void*, std::string>> found;
    std::lock_guard<std::mutex> hold(mutex);
    const std::string key = std::string(module) + '\n' + entry;
    auto at = found.find(key);
    if (at == found.end()) {
        std::pair<void*, std::string> result{nullptr, {}};
        const std::string file = platform::path::FolderWithSeparator(platform::ProgramFile()) + module;
        result.first = platform::LoadModuleEntry(file, entry, result.second);
        at = found.emplace(key, std::move(result)).first;
    }
    error = at->second.second;
    return at->second.first;
}

bool PlayThroughModule(const WavInfo& w, const std::atomic<bool>& stop, std::string& error,
                       const std::function<void(double played, double total)>& progress)
{
    auto play = reinterpret_cast<PlayEntry>(FrontEnd(kSoundModule, kPlayEntry, error));
    return play && play(w, stop, error, progress);
}

}  // namespace converter
