#include "sounding.h"

#include <cstdint>
#include <vector>

#include "mml_reader.h"
#include "platform/io.h"

namespace editor {

namespace {

constexpr const char* kSettingsFile = "editor.conf";

}  // namespace

std::optional<std::string> ToneAt(const std::string& text, std::size_t offset)
{
    if (offset >= text.size()) return std::nullopt;
    pelmo::MemorySource source(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    bool note = false;
    pelmo::ReadVoices(source, [&](int, const pelmo::Tone& tone) {
        if (tone.offset == offset && tone.isNote) note = true;
    });
    if (!note) return std::nullopt;
    return pelmo::StateCommands(pelmo::StateAt(source, offset)) + text[offset];
}

bool ReadSoundSetting(const std::string& settingsFolder)
{
    if (settingsFolder.empty()) return true;
    try {
        const std::vector<std::uint8_t> bytes = platform::ReadWholeFile(settingsFolder + kSettingsFile);
        const std::string text(bytes.begin(), bytes.end());
        return text.find("sound=off") == std::string::npos;
    } catch (const platform::EInOutError&) {
        return true;
    }
}

void WriteSoundSetting(const std::string& settingsFolder, bool on)
{
    const std::string line = on ? "sound=on\n" : "sound=off\n";
    platform::WriteFileReplacing(settingsFolder + kSettingsFile, line.data(), line.size());
}

}  // namespace editor
