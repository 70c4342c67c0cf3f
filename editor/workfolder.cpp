#include "workfolder.h"

#include "platform/folders.h"

namespace editor {

namespace {

// An absolute folder name with one final separator.
std::string WithSeparator(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

std::string WorkFolder(const std::string& programFolder, const FolderWritableCheck& writable,
                       const std::function<std::string(const char* name)>& environment)
{
    if (writable(programFolder)) return programFolder;
    // Relative names in these variables are to be ignored.
    auto absolute = [](const std::string& folder) { return !folder.empty() && folder.front() == '/'; };
    if (const std::string runtime = environment("XDG_RUNTIME_DIR"); absolute(runtime))
        return WithSeparator(runtime) + "pelmo/";
    if (const std::string cache = environment("XDG_CACHE_HOME"); absolute(cache))
        return WithSeparator(cache) + "pelmo/";
    std::string home = environment("HOME");
    if (!absolute(home)) home = platform::UserHomeFolder();
    if (!absolute(home)) return programFolder;  // writing there reports the failure
    return WithSeparator(home) + ".cache/pelmo/";
}

std::string WorkFolder(const std::string& programFolder, const FolderWritableCheck& writable)
{
    return WorkFolder(programFolder, writable, platform::EnvironmentVariable);
}

void CreateWorkFolder(const std::string& workFolder)
{
    platform::CreatePrivateFolders(workFolder);
}

}  // namespace editor
