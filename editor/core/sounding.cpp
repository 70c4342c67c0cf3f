/*
 * Works out what can be heard from a text: the MML for one note, whether playing may start, and
 * the stored choice for note sounds. ToneAt and CheckPlay both run the pelmo reader over the bytes
 * as they would be saved, so their offsets are byte offsets and their answers follow the reader's
 * own rules. The setting is one line in a small file, read leniently and replaced whole.
 */
#include "editor/core/sounding.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "mml/mml_reader.h"
#include "mml/pelmo_constants.h"
#include "platform/io.h"
#include "platform/working_files.h"
#include "editor/core/textbytes.h"
#include "editor/core/textview.h"

namespace editor {

namespace {

constexpr const char* kSettingsFile = "editor.conf";
// More than any settings file of the editor's own holds.
constexpr std::size_t kLargestSettings = 64 * 1024;

}  // namespace

std::optional<std::string> ToneAt(const std::string& text, std::size_t offset)
{
    if (offset >= text.size()) return std::nullopt;
    pelmo::MemorySource source(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    bool note = false;
    pelmo::ReadVoices(source, [&](int, const pelmo::Tone& tone) {
        if (tone.offset == offset && tone.isNote) note = true;
    });
    // The voices must sound a note that starts exactly at offset; only then is the state in force
    // there written out as commands, with the letter itself appended.
    if (!note) return std::nullopt;
    return pelmo::StateCommands(pelmo::StateAt(source, offset)) + text[offset];
}

PlayRefusal CheckPlay(const std::string& text, std::optional<std::size_t> from)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const pelmo::TextReading reading = pelmo::ReadText(bytes, text.size());
    const std::int64_t frames = std::max(reading.samples[0], reading.samples[1]);
    const std::int64_t channels = reading.voices;
    // The longer voice sets the length for both channels, and one byte is counted per sample and
    // channel: voices of 1000 and 800 samples make 2000 bytes.
    if (frames * channels > pelmo::kMaxWavDataBytes) {
        return {"この曲は WAV ファイルの大きさの上限を超えるので演奏できません。\n長さ " + Duration(frames) +
                    "、上限 " + Duration(pelmo::kMaxWavDataBytes / channels) + " (" + std::to_string(channels) + " 声のとき)",
                true};
    }
    if (reading.notes[0] + reading.notes[1] == 0) return {"演奏する音符がありません", false};
    if (!from) return {};
    // The converter's rule: the note or rest at or after the caret, in the
    // voice that reads the caret's place.
    pelmo::MemorySource source(bytes, text.size());
    const int voice = pelmo::StateAt(source, *from).voice;
    bool found = false;
    pelmo::ReadVoices(source, [&](int v, const pelmo::Tone& tone) { found = found || (v == voice && tone.offset >= *from); });
    if (!found) return {"カーソルより後に演奏する音符がありません", false};
    return {};
}

bool ReadSoundSetting(const std::string& settingsFolder)
{
    if (settingsFolder.empty()) return true;
    const std::string path = settingsFolder + kSettingsFile;
    if (platform::IsNotFound(platform::PathError(path))) return true;
    try {
        // Sound is off only if "sound=off" occurs somewhere in the file; an empty file or other
        // content leaves it on.
        return ReadPlainFile(path, kLargestSettings).find("sound=off") == std::string::npos;
    } catch (const platform::EInOutError& e) {
        // A pipe, a device, a file without end: the defaults, and a word why.
        std::fprintf(stderr, "pelmo_gui: %s; the default settings are used\n", e.what());
        return true;
    }
}

void WriteSoundSetting(const std::string& settingsFolder, bool on)
{
    const std::string line = on ? "sound=on\n" : "sound=off\n";
    platform::WriteFileReplacing(settingsFolder + kSettingsFile, line.data(), line.size());
}

}  // namespace editor
