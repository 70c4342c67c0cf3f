#include "editor/core/workfiles.h"

#include <chrono>

#include "platform/io.h"
#include "platform/single_player.h"
#include "platform/working_files.h"
#include "editor/core/textbytes.h"

namespace editor {

namespace {

bool AsWritten(const WrittenText& written)
{
    const std::string text = written.folder + kWorkingNames[0];
    return platform::FileExists(text) && platform::FileSize(text) == written.size &&
           platform::ModificationTime(text) == written.time;
}

}  // namespace

bool WorkingNamesOurs(const std::string& folder, const WrittenText& written)
{
    if (!written.folder.empty() && folder == written.folder && AsWritten(written)) return true;
    for (const char* name : kWorkingNames)
        if (!platform::IsNotFound(platform::PathError(folder + name))) return false;
    return true;
}

std::string ChooseWorkingFolder(const std::string& programFolder, const WrittenText& written,
                                const std::function<bool(const std::string& folder)>& fit,
                                const std::function<std::string()>& elsewhere)
{
    if (fit(programFolder) && WorkingNamesOurs(programFolder, written)) return programFolder;
    return elsewhere();
}

void WriteWorkingText(const std::string& folder, std::string_view bytes, WrittenText& written)
{
    WriteWorkingText(folder, bytes);
    const std::string text = folder + kWorkingNames[0];
    written = {folder, platform::FileSize(text), platform::ModificationTime(text)};
}

void RemoveOwnWorkingFiles(const std::string& folder, const std::string& programFolder,
                           const WrittenText& written)
{
    if (folder.empty()) return;
    if (folder == programFolder && (written.folder != folder || !AsWritten(written))) return;
    for (const char* name : kWorkingNames) {
        const std::string path = folder + name;
        if (platform::FileExists(path)) platform::RemoveFile(path);
    }
}

void StopPlaying(const std::string& folder)
{
    if (folder.empty()) return;
    try {
        platform::PlayerLock lock;
        lock.Take(folder + kWorkingNames[1], [] { return false; }, std::chrono::seconds(1));
    } catch (const platform::EInOutError&) {
        // Nothing plays that could be asked.
    }
}

}  // namespace editor
