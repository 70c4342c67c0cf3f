/*
 * Tells this run's working files from others by file stamps, kept per name in a WrittenText.
 * WriteWorkingText stamps the text, RecordConverterFiles then stamps the outputs, and the choice
 * of folder and the removal at closing compare the disk with those stamps. The player is reached
 * through the lock on the WAV file's path.
 */
#include "editor/core/workfiles.h"

#include <chrono>

#include "platform/io.h"
#include "platform/single_player.h"
#include "platform/working_files.h"
#include "editor/core/textbytes.h"

namespace editor {

namespace {

// Whether the working file at index lies in written.folder as this run
// knows it.
bool AsKnown(const WrittenText& written, int index)
{
    const auto& known = written.stamps[index];
    // A name without a recorded stamp never counts as known.
    return !written.folder.empty() && known && platform::StampOf(written.folder + kWorkingNames[index]) == known;
}

}  // namespace

bool WorkingNamesOurs(const std::string& folder, const WrittenText& written)
{
    for (int i = 0; i < 3; ++i) {
        // Only a not-found error makes a name free; any other result must pass the stamp check.
        if (platform::IsNotFound(platform::PathError(folder + kWorkingNames[i]))) continue;
        if (folder != written.folder || !AsKnown(written, i)) return false;
    }
    return true;
}

std::string ChooseWorkingFolder(const std::string& programFolder, const WrittenText& written,
                                const std::function<bool(const std::string& folder)>& fit,
                                const std::function<std::string()>& elsewhere)
{
    // elsewhere runs only on refusal, since it may create a folder.
    if (fit(programFolder) && WorkingNamesOurs(programFolder, written)) return programFolder;
    return elsewhere();
}

void WriteWorkingText(const std::string& folder, std::string_view bytes, WrittenText& written)
{
    if (folder != written.folder) written = WrittenText{folder, {}};
    // Cleared before writing, so that if the write throws, a partly written text is not taken for
    // this run's.
    written.stamps[0].reset();
    WriteWorkingText(folder, bytes);
    written.stamps[0] = platform::StampOf(folder + kWorkingNames[0]);
}

void RecordConverterFiles(WrittenText& written)
{
    // On a mismatch the earlier output stamps stay as they were.
    if (!AsKnown(written, 0)) return;
    for (int i = 1; i < 3; ++i) written.stamps[i] = platform::StampOf(written.folder + kWorkingNames[i]);
}

void RemoveOwnWorkingFiles(const std::string& folder, const std::string& programFolder,
                           const WrittenText& written)
{
    if (folder.empty()) return;
    for (int i = 0; i < 3; ++i) {
        const std::string path = folder + kWorkingNames[i];
        // Outside the program folder, files go by name alone, without a stamp check.
        if (folder == programFolder && (folder != written.folder || !AsKnown(written, i))) continue;
        if (platform::FileExists(path)) platform::RemoveFile(path);
    }
}

bool EndPlayer(const std::string& folder)
{
    if (folder.empty()) return false;
    // Set only when the callback is asked; Taken alone could also mean that the lock was free from
    // the start.
    bool running = false;
    try {
        platform::PlayerLock lock;
        // Asked only while somebody holds the lock.
        const auto outcome = lock.Take(folder + kWorkingNames[1], [&] { return running = true, false; },
                                       std::chrono::seconds(1));
        return running && outcome == platform::PlayerLock::Outcome::Taken;
    } catch (const platform::EInOutError&) {
        return false;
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
