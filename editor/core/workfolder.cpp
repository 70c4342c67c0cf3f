#include "editor/core/workfolder.h"

#include "platform/folders.h"
#include "platform/io.h"
#include "platform/paths.h"
#include "editor/core/workfiles.h"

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

// The temporary folder, where fresh working folders are made.
std::string TemporaryFolder()
{
    const std::string tmp = platform::EnvironmentVariable("TMPDIR");
    return tmp.empty() || tmp.front() != '/' ? "/tmp/" : WithSeparator(tmp);
}

// The user's own folder for working files, outside the program folder.
std::string UsersWorkFolder(const std::string& programFolder,
                            const std::function<std::string(const char* name)>& environment)
{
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

// The user's own working folder, made for the user alone when missing; when
// it cannot be had, a fresh private folder under the temporary folder.
std::string PrivateWorkFolder(const std::string& programFolder)
{
    const std::string usual = UsersWorkFolder(programFolder, platform::EnvironmentVariable);
    // The folders above it are made for the user alone when missing; the
    // folder itself must then be the user's alone.  Without a home of the
    // user's, a fresh folder serves.
    if (usual != programFolder) {
        try {
            platform::CreatePrivateFolders(platform::path::FolderOf(WithoutSeparator(usual)));
            if (platform::MakePrivateFolder(WithoutSeparator(usual))) return usual;
        } catch (const platform::EInOutError&) {
            // A fresh folder serves instead.
        }
    }
    return WithSeparator(platform::CreateFreshPrivateFolder(TemporaryFolder() + "pelmo-"));
}

}  // namespace

std::string WorkFolder(const std::string& programFolder, const FolderWritableCheck& writable,
                       const std::function<std::string(const char* name)>& environment)
{
    if (writable(programFolder)) return programFolder;
    return UsersWorkFolder(programFolder, environment);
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
                             const FolderWritableCheck& writable, const WrittenText& written)
{
    if (!chosen.empty() && chosen != programFolder && platform::IsPrivateFolder(WithoutSeparator(chosen)))
        return chosen;
    return ChooseWorkingFolder(programFolder, written, writable, [&] { return PrivateWorkFolder(programFolder); });
}

void RemoveWorkingFiles(const std::string& chosen, const std::string& programFolder, const WrittenText& written)
{
    if (chosen == programFolder) {
        RemoveOwnWorkingFiles(chosen, programFolder, written);
        return;
    }
    // Nothing written in this run: leftovers of an earlier run in the
    // user's own working folder go.
    const std::string usual = UsersWorkFolder(programFolder, platform::EnvironmentVariable);
    const std::string folder = chosen.empty() ? usual : chosen;
    if (folder == programFolder || !platform::IsPrivateFolder(WithoutSeparator(folder))) return;
    RemoveOwnWorkingFiles(folder, programFolder, written);
    // A folder of this run's own goes too, once it is empty.
    if (folder != usual) platform::RemoveEmptyFolder(WithoutSeparator(folder));
}

}  // namespace editor
