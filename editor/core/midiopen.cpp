#include "editor/core/midiopen.h"

#include <stdexcept>

#include "formats/midi_text.h"
#include "platform/io.h"
#include "platform/paths.h"

namespace editor {

bool IsMidiFileName(const std::string& path)
{
    const std::string name = platform::path::FileNameOf(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = name.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext == ".mid" || ext == ".midi";
}

MidiAsText ReadMidiAsText(const std::string& path)
{
    const auto bytes = platform::ReadWholeFile(path, formats::kMaxMidiFileBytes);
    try {
        const formats::ImportedText made =
            formats::MakeText(formats::ReadMidi(bytes), {}, platform::path::FileNameOf(path));
        return {made.text, made.summary};
    } catch (const formats::MidiFormatError& e) {
        throw std::runtime_error("MIDI ファイル \"" + path + "\" を読めません: " + e.what());
    } catch (const formats::ImportError& e) {
        throw std::runtime_error("MIDI ファイル \"" + path + "\" からテキストを作れません: " + e.what());
    }
}

}  // namespace editor
