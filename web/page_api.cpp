// What the page asks of the module: the window's tables, the reading view of
// the text in the box, the files the converter makes of it and the text of
// a MIDI file.  The page binds its controls to these and draws; everything
// it shows or writes is decided here, by the same code as the desktop's.
// Results that are texts come back as UTF-8 JSON, valid until the next call.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "converter/core/cli.h"
#include "converter/core/messages.h"
#include "editor/core/controls.h"
#include "editor/core/launch.h"
#include "editor/core/midiopen.h"
#include "editor/core/sounding.h"
#include "editor/core/textbytes.h"
#include "editor/core/textview.h"
#include "mml/mml_reader.h"
#include "mml/pelmo_constants.h"
#include "platform/codepage.h"
#include "platform/io.h"

namespace {

std::string result;
editor::TextView view;
std::string bytes;
bool shiftJis = false;

std::string Quoted(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Number(long long v)
{
    return std::to_string(v);
}

const char* Give(std::string text)
{
    result = std::move(text);
    return result.c_str();
}

// The box's text (UTF-16 units, lines ended by "\n") as the bytes the
// desktop editor saves, with where each unit's character begins.
void Encode(const char16_t* units, int count, std::vector<std::uint32_t>& starts)
{
    const std::u16string_view text(units, static_cast<std::size_t>(count));
    if (shiftJis) {
        std::u16string boxText(text);
        for (char16_t& u : boxText)
            if (u == u'\n') u = u'\r';
        bytes = editor::EncodeText(boxText, editor::TextForm{editor::TextEncoding::ShiftJis, false}, &starts);
        return;
    }
    bytes.clear();
    starts.clear();
    for (std::size_t k = 0; k < text.size(); ++k) {
        starts.push_back(static_cast<std::uint32_t>(bytes.size()));
        if (text[k] == u'\n') {
            bytes += "\r\n";
            continue;
        }
        std::size_t length = 1;
        if (text[k] >= 0xD800 && text[k] < 0xDC00 && k + 1 < text.size()) length = 2;
        bytes += platform::codepage::Utf16ToUtf8(text.substr(k, length));
        if (length == 2) starts.push_back(starts.back()), ++k;
    }
    starts.push_back(static_cast<std::uint32_t>(bytes.size()));
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" {

// The controls, the menu, the colours and marks.
EMSCRIPTEN_KEEPALIVE const char* pelmo_ui()
{
    std::string out = "{\"controls\":[";
    for (const editor::ControlEntry& c : editor::kControls) {
        if (out.back() != '[') out += ',';
        out += "{\"name\":" + Quoted(editor::ControlName(c.control)) + ",\"kind\":" +
               Number(static_cast<int>(c.kind)) + ",\"place\":[" + Number(c.place.left) + "," + Number(c.place.top) +
               "," + Number(c.place.width) + "," + Number(c.place.height) + "],\"text\":" + Quoted(c.text) +
               ",\"hint\":" + Quoted(c.hint ? c.hint : "") + ",\"inserts\":" + Quoted(c.inserts ? c.inserts : "") +
               ",\"valueFrom\":" + Quoted(c.valueFrom ? editor::ControlName(*c.valueFrom) : "") +
               ",\"sounds\":" + (c.sounds ? "true" : "false") +
               ",\"hundred\":" + (c.hundredItems ? "true" : "false") + "}";
    }
    out += "],\"menu\":" + Quoted(editor::kFileMenuCaption) + ",\"commands\":[";
    for (const editor::CommandEntry& c : editor::kCommands) {
        if (out.back() != '[') out += ',';
        out += "{\"id\":" + Number(static_cast<int>(c.command)) + ",\"caption\":" + Quoted(c.caption) +
               ",\"key\":" + Quoted(editor::KeyName(c.key)) + ",\"separator\":" +
               (c.separatorBefore ? "true" : "false") + ",\"bar\":" + (c.onMenuBar ? "true" : "false") + "}";
    }
    out += "],\"width\":" + Number(editor::kClientWidth) + ",\"height\":" + Number(editor::kClientHeight) +
           ",\"status\":[" + Number(editor::kStatusLeft) + "," + Number(editor::kStatusTop) + "," +
           Number(editor::kStatusWidth) + "," + Number(editor::kStatusHeight) + "],\"lit\":" +
           Number(editor::kLitRgb) + "}";
    return Give(out);
}

// Takes the box's text; a text opened from Shift-JIS bytes stays Shift-JIS.
EMSCRIPTEN_KEEPALIVE void pelmo_set_text(const char16_t* units, int count)
{
    std::vector<std::uint32_t> starts;
    Encode(units, count, starts);
    view.Read(bytes, std::move(starts), shiftJis);
}

// How characters [from, to) look, with the characters [litFrom, litTo) of
// each voice's sounding note lit:
// [[from, to, text colour or -1, background or -1], ...].
EMSCRIPTEN_KEEPALIVE const char* pelmo_looks(int from, int to, int litFrom, int litTo, int litFrom2, int litTo2)
{
    std::vector<editor::UnitRange> lit;
    if (litTo > litFrom) lit.push_back({static_cast<std::size_t>(litFrom), static_cast<std::size_t>(litTo)});
    if (litTo2 > litFrom2) lit.push_back({static_cast<std::size_t>(litFrom2), static_cast<std::size_t>(litTo2)});
    std::string out = "[";
    for (const editor::Look& look : view.Looks(static_cast<std::size_t>(from), static_cast<std::size_t>(to), lit)) {
        if (out.size() > 1) out += ',';
        out += "[" + Number(static_cast<long long>(look.from)) + "," + Number(static_cast<long long>(look.to)) + "," +
               Number(look.text ? static_cast<long long>(*look.text) : -1) + "," +
               Number(look.background ? static_cast<long long>(*look.background) : -1) + "]";
    }
    return Give(out + "]");
}

EMSCRIPTEN_KEEPALIVE const char* pelmo_status(int caret)
{
    const editor::Status status = view.StatusAt(static_cast<std::size_t>(caret));
    return Give("{\"text\":" + Quoted(status.text) + ",\"caret\":" + Quoted(status.caret) +
                ",\"details\":" + Quoted(status.details) + "}");
}

EMSCRIPTEN_KEEPALIVE const char* pelmo_tooltip(int character)
{
    return Give(view.ToolTip(static_cast<std::size_t>(character)));
}

// Opens the bytes of a file written at path: the box's text as UTF-16 JSON
// string, or {"error": why}.  Bytes that are not UTF-8 are read as Shift-JIS.
EMSCRIPTEN_KEEPALIVE const char* pelmo_open(const char* path)
{
    try {
        const std::string name = path;
        if (editor::IsMidiFileName(name)) {
            const editor::MidiAsText made = editor::ReadMidiAsText(name);
            shiftJis = false;
            return Give("{\"text\":" + Quoted(made.text) + ",\"summary\":" + Quoted(made.summary) + "}");
        }
        const std::string raw = ReadFile(name);
        if (const std::string kind = editor::NotTextKind(raw); !kind.empty()) return Give("{\"error\":" + Quoted(kind) + "}");
        shiftJis = !platform::codepage::IsValidUtf8(raw);
        if (!shiftJis) return Give("{\"text\":" + Quoted(raw) + "}");
        const std::u16string units = editor::DecodeText(raw, u'\n', editor::TextEncoding::ShiftJis).units;
        return Give("{\"text\":" + Quoted(platform::codepage::Utf16ToUtf8(units)) + ",\"shiftJis\":true}");
    } catch (const std::exception& e) {
        return Give(std::string("{\"error\":") + Quoted(e.what()) + "}");
    }
}

// Forgets the Shift-JIS of an opened text (a new text).
EMSCRIPTEN_KEEPALIVE void pelmo_new_text()
{
    shiftJis = false;
}

// Writes the text's bytes to path (as saved).
EMSCRIPTEN_KEEPALIVE int pelmo_save(const char* path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good() ? 0 : 1;
}

// Runs the converter with words (a JSON-free list: words separated by
// byte 0x1F), as the desktop editor starts it; its messages go to the
// page's console, its exit status is the result.
EMSCRIPTEN_KEEPALIVE int pelmo_convert(const char* joinedWords)
{
    std::vector<std::string> words;
    std::string word;
    for (const char* p = joinedWords;; ++p) {
        if (*p == '\x1f' || *p == '\0') {
            words.push_back(word);
            word.clear();
            if (*p == '\0') break;
        } else {
            word += *p;
        }
    }
    static std::string said;
    said.clear();
    converter::Session session;
    session.say = [](const std::string& line) { said += line + "\n"; };
    session.complain = [](const std::string& line) { said += line + "\n"; };
    session.output = [](const std::string&) {};
    const int status = converter::Run(words, session, [](const std::string& text, bool) { said += text; });
    result = said;
    return status;
}

EMSCRIPTEN_KEEPALIVE const char* pelmo_said()
{
    return result.c_str();
}

// The words the desktop editor starts the converter with for save and make.
EMSCRIPTEN_KEEPALIVE const char* pelmo_save_and_make_words(const char* path, const char* title, const char* author)
{
    std::string joined;
    for (const std::string& w : editor::SaveAndMakeArguments(path, title, author)) {
        if (!joined.empty()) joined += '\x1f';
        joined += w;
    }
    return Give(joined);
}

// Every tone of the text with the samples it sounds and the characters it
// is written with: [[voice, first sample, end sample, note (1) or rest (0),
// first character, end character, frequency], ...].
EMSCRIPTEN_KEEPALIVE const char* pelmo_timeline()
{
    const std::vector<std::uint32_t> starts = editor::CharacterStarts(bytes, shiftJis);
    auto character = [&](std::size_t byte) {
        return static_cast<long long>(std::upper_bound(starts.begin(), starts.end(), byte) - starts.begin()) - 1;
    };
    const pelmo::Melody melody = pelmo::ReadMelody(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    std::string out = "[";
    for (std::size_t v = 0; v < melody.voices.size(); ++v) {
        long long at = 0;
        for (const pelmo::Tone& tone : melody.voices[v]) {
            const long long samples = pelmo::SampleCount(pelmo::kSampleRate, tone.lengthMs);
            if (out.size() > 1) out += ',';
            out += "[" + Number(static_cast<long long>(v)) + "," + Number(at) + "," + Number(at + samples) + "," +
                   (tone.isNote ? "1" : "0") + "," + Number(character(tone.from)) + "," +
                   Number(character(tone.offset) + 1) + "," + Number(tone.frequency) + "]";
            at += samples;
        }
    }
    return Give(out + "]");
}

// The tone a note button sounds for the letter at byte offset of the text
// (its MML), or empty.
EMSCRIPTEN_KEEPALIVE const char* pelmo_tone_at(int offset)
{
    return Give(editor::ToneAt(bytes, static_cast<std::size_t>(offset)).value_or(""));
}

// The byte of the text where the character at unit begins.
EMSCRIPTEN_KEEPALIVE int pelmo_byte_of(int unit)
{
    std::vector<std::uint32_t> starts = editor::CharacterStarts(bytes, shiftJis);
    if (unit < 0) return 0;
    return static_cast<int>(static_cast<std::size_t>(unit) < starts.size() ? starts[unit] : bytes.size());
}

// Why the text may not be played (from byte from, or all when from < 0);
// empty when it may.
EMSCRIPTEN_KEEPALIVE const char* pelmo_check_play(int from)
{
    const editor::PlayRefusal refusal =
        editor::CheckPlay(bytes, from < 0 ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(from)));
    return Give(refusal.message);
}

}  // extern "C"
