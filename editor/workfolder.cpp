#include "workfolder.h"

#include "platform/folders.h"
#include "platform/io.h"
#include "platform/paths.h"

namespace editor {

namespace {

// An absolute folder name with one final separator.
std::string WithSeparator(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.back() != '/') folder += '/';
    return folder;
}

std::string WithoutSeparator(const std::string& folder)
{
    return folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
}

// A folder the working files may lie in: the program folder when the check
// allows it, any other only when it is the user's alone.
bool Fit(const std::string& folder, const std::string& programFolder, const FolderWritableCheck& writable)
{
    if (folder == programFolder) return writable(programFolder);
    return platform::IsPrivateFolder(WithoutSeparator(folder));
}

// The temporary folder, where fresh working folders are made.
std::string TemporaryFolder()
{
    const std::string tmp = platform::EnvironmentVariable("TMPDIR");
    return tmp.empty() || tmp.front() != '/' ? "/tmp/" : WithSeparator(tmp);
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

bool FolderFitForWorkingFiles(const std::string& folder)
{
    return platform::FolderWritable(folder) && platform::IsUnsharedFolder(folder);
}

std::string ChooseWorkFolder(const std::string& chosen, const std::string& programFolder,
                             const FolderWritableCheck& writable)
{
    if (!chosen.empty() && Fit(chosen, programFolder, writable)) return chosen;
    const std::string usual = WorkFolder(programFolder, writable);
    if (usual == programFolder) {
        // Without a home of the user's: writing there reports the failure.
        return usual;
    }
    // The folders above it are made for the user alone when missing; the
    // folder itself must then be the user's alone.
    const std::string parent = platform::path::FolderOf(WithoutSeparator(usual));
    try {
        platform::CreatePrivateFolders(parent);
        if (platform::MakePrivateFolder(WithoutSeparator(usual))) return usual;
    } catch (const platform::EInOutError&) {
        // A fresh folder serves instead.
    }
    return WithSeparator(platform::CreateFreshPrivateFolder(TemporaryFolder() + "pelmo-"));
}

void RemoveWorkingFiles(const std::string& chosen, const std::string& programFolder,
                        const FolderWritableCheck& writable)
{
    const std::string usual = WorkFolder(programFolder, writable);
    const std::string folder = chosen.empty() ? usual : chosen;
    if (!Fit(folder, programFolder, writable)) return;
    for (const char* name : {"pelmo.txt", "pelmo.wav", "pelmo.mld"}) {
        const std::string p = folder + name;
        if (platform::FileExists(p)) platform::RemoveFile(p);
    }
    // A folder of this run's own goes too, once it is empty.
    if (folder != usual) platform::RemoveEmptyFolder(WithoutSeparator(folder));
}

}  // namespace editor
