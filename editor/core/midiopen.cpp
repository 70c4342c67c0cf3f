#include "editor/core/midiopen.h"

#include <stdexcept>

#include "formats/midi_text.h"
#include "platform/codepage.h"
#include "platform/io.h"
#include "platform/paths.h"
#ifdef PELMO_JAPANESE_CATALOGUE
#include "po/japanese.h"
#endif

namespace editor {

namespace {

// A reason the import gives, in the editor's language (Japanese, as UTF-8),
// where the catalogue is built in; in English otherwise.
std::string InJapanese(const platform::Reason& reason)
{
#ifdef PELMO_JAPANESE_CATALOGUE
    return catalogue::Japanese(reason);
#else
    return reason.English();
#endif
}

// UTF-8 as the editor's texts are: Shift-JIS in the Windows window.
std::string AsText(const std::string& utf8)
{
#ifdef _WIN32
    return platform::codepage::Utf8ToSjis(utf8, true).value_or(utf8);
#else
    return utf8;
#endif
}

}  // namespace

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
    // The summary names the file in UTF-8 among its Japanese words.
    const std::string source = platform::codepage::SystemToUtf8(platform::path::FileNameOf(path));
    try {
        const formats::ImportedText made = formats::MakeText(formats::ReadMidi(bytes), {}, source);
        // The line after the byte 0x1A is the user's to read: in the
        // editor's language, as the rest of the window.
        const std::string summary = AsText(InJapanese(made.told));
        return {formats::WithSummary(made.tune, summary), summary};
    } catch (const formats::MidiFormatError& e) {
        throw std::runtime_error("MIDI ファイル \"" + path + "\" を読めません: " + AsText(InJapanese(e.Why())));
    } catch (const formats::ImportError& e) {
        throw std::runtime_error("MIDI ファイル \"" + path + "\" からテキストを作れません: " + AsText(InJapanese(e.Why())));
    }
}

}  // namespace editor
