/*
 * Yields the commands in force at a note followed by the note's character, and keeps the sound
 * switch in a settings file. The two jobs share no state.
 */
#include "sounding.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "mml_reader.h"
#include "platform/io.h"
#include "platform/working_files.h"
#include "textbytes.h"

namespace editor {

namespace {

constexpr const char* kSettingsFile = "editor.conf";
// More than any settings file of the editor's own holds.
constexpr std::size_t kLargestSettings = 64 * 1024;

}  // namespace

// Yields nothing unless a note is recorded at exactly this byte; a tone that is not a note does
// not count.
std::optional<std::string> ToneAt(const std::string& text, std::size_t offset)
{
    if (offset >= text.size()) return std::nullopt;
    pelmo::MemorySource source(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    bool note = false;
    pelmo::ReadVoices(source, [&](int, const pelmo::Tone& tone) {
        if (tone.offset == offset && tone.isNote) note = true;
    });
    if (!note) return std::nullopt;
    // One byte is taken from the text, so whatever is written after the note's first character is
    // left out.
    return pelmo::StateCommands(pelmo::StateAt(source, offset)) + text[offset];
}

bool ReadSoundSetting(const std::string& settingsFolder)
{
    if (settingsFolder.empty()) return true;
    const std::string path = settingsFolder + kSettingsFile;
    if (platform::IsNotFound(platform::PathError(path))) return true;
    try {
        // The words are sought anywhere in the file, so an empty file or other wording means on.
        return ReadPlainFile(path, kLargestSettings).find("sound=off") == std::string::npos;
    } catch (const platform::EInOutError& e) {
        // A pipe, a device, a file without end: the defaults, and a word why.
        std::fprintf(stderr, "pelmo_gui: %s; the default settings are used\n", e.what());
        return true;
    }
}

void WriteSoundSetting(const std::string& settingsFolder, bool on)
{
    // This line becomes the whole content of the file.
    const std::string line = on ? "sound=on\n" : "sound=off\n";
    platform::WriteFileReplacing(settingsFolder + kSettingsFile, line.data(), line.size());
}

}  // namespace editor
