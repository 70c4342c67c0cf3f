/*
 * Turns one reading of an MML text into what the editor shows: colours, marks, tool tips, the
 * status line and the verdict on a number typed for a command. TextView::Read has to run first; it
 * stores the bytes, the character starts, the reading and the commands sorted by offset, and the
 * const methods answer from these. Callers count in characters, which starts_ maps to byte ranges,
 * while the reading counts in bytes. ColourOf and MarkOf feed Runs, which feeds Looks, and ToolTip
 * words the reasons behind the marks. CheckBox reads a single command through a temporary
 * TextView.
 */
#include "editor/core/textview.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "platform/codepage.h"

namespace editor {

namespace {

using pelmo::ByteRole;
using pelmo::CommandReading;

bool IsLetter(unsigned char b)
{
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

// A byte role that makes the reader do something.
bool Acts(ByteRole role)
{
    return role == ByteRole::Accidental || role == ByteRole::Command || role == ByteRole::Note ||
           role == ByteRole::Rest || role == ByteRole::SecondVoice || role == ByteRole::VoiceEnd;
}

// A byte has two readings, one by the voices and one by the tempo's pre-scan, and acting in either
// is enough. Argument bytes do not act by themselves, so the digits of a command never count as
// hidden commands.
bool Acts(const pelmo::ByteReading& b)
{
    return Acts(b.role) || b.tempo == ByteRole::Command;
}

Colour CommandColour(unsigned char letter)
{
    switch (letter) {
    case 't': return Colour::Length;
    case 'v': return Colour::Volume;
    case 'o': return Colour::Octave;
    default: return Colour::Tempo;
    }
}

// The voice's reading decides first. The tempo reading only shows where the voices ignore or do
// not read the byte, so a byte that is both a voice command's argument and part of an "m" keeps
// the voice command's colour.
Colour ByteColour(const pelmo::ByteReading& b)
{
    switch (b.role) {
    case ByteRole::Note: return Colour::Note;
    case ByteRole::Rest: return Colour::Rest;
    case ByteRole::Accidental: return Colour::Accidental;
    case ByteRole::Command:
    case ByteRole::Argument: return CommandColour(b.letter);
    case ByteRole::SecondVoice:
    case ByteRole::VoiceEnd: return Colour::Voice;
    case ByteRole::Ignored: return b.tempo != ByteRole::Ignored ? Colour::Tempo : Colour::Ignored;
    case ByteRole::Unread: return b.tempo != ByteRole::Ignored ? Colour::Tempo : Colour::Unread;
    }
    return Colour::Plain;
}

// What a reader does with a byte, in words.
const char* RoleName(const pelmo::ByteReading& b)
{
    switch (b.role) {
    case ByteRole::Note: return "音符";
    case ByteRole::Rest: return "休符";
    case ByteRole::Accidental: return "半音の記号";
    case ByteRole::SecondVoice: return "第2声の始まり";
    case ByteRole::VoiceEnd: return "第2声の終わり";
    case ByteRole::Command:
        switch (b.letter) {
        case 't': return "音の長さのコマンド";
        case 'v': return "音量のコマンド";
        default: return "オクターブのコマンド";
        }
    default: return b.tempo == ByteRole::Command ? "曲の速さのコマンド" : "コマンド";
    }
}

// The parts one after the other.
std::string Join(std::initializer_list<std::string_view> parts)
{
    std::string out;
    for (std::string_view p : parts) out += p;
    return out;
}

// Bytes as they can be shown in a tool tip: printable ASCII as it is, a line
// break as one word, every other byte by its value.
std::string Shown(std::string_view bytes)
{
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // The CR of a CR LF pair is skipped and its LF writes the word, so the pair shows as one
        // line break; a lone CR or LF shows as one too.
        if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        if (b == '\n' || b == '\r') {
            out += "(改行)";
        } else if (b >= 0x20 && b < 0x7F) {
            out += static_cast<char>(b);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02X>", b);
            out += hex;
        }
    }
    return out;
}

// digits is the least width, filled with leading zeros: Number(80, 3) gives "080", and Number(5)
// gives "5".
std::string Number(std::int64_t n, int digits = 0)
{
    char text[32];
    std::snprintf(text, sizeof text, "%0*lld", digits, static_cast<long long>(n));
    return text;
}

// The octave command's number that gives a multiplier.
int OctaveOf(std::int32_t multiplier)
{
    return multiplier <= 4 ? 3 : (multiplier == 8 ? 4 : 5);
}

// Why a command reads another number than its text seems to give; empty
// when it reads what it shows.
std::string AdjustedReason(const CommandReading& c, std::string_view argument)
{
    // number is what the text says and value is what the reader uses. The failed conversion is
    // tested first, because there the argument gave no number that could be out of range. For an
    // octave the value is a multiplier, so 8 is shown as "O4 (×8)".
    const std::string value = Number(c.value);
    const std::string what = c.letter == 'o' ? Join({"O", Number(OctaveOf(c.value)), " (×", value, ")"}) : value;
    if (!c.converted) return Join({"「", Shown(argument), "」は数として読めないので、既定の ", what, " として読まれます。"});
    if (c.Clamped()) return Join({Number(c.number), " は 1〜100 の外なので、", what, " として読まれます。"});
    return {};
}

std::size_t LineOf(std::string_view bytes, std::size_t offset)
{
    return static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(offset), '\n')) + 1;
}

}  // namespace

std::uint32_t ColourRgb(Colour colour)
{
    switch (colour) {
    case Colour::Plain: return 0x000000;
    case Colour::Ignored: return 0xA0A0A0;
    case Colour::Note: return 0x0033CC;
    case Colour::Rest: return 0x008080;
    case Colour::Accidental: return 0xCC0077;
    case Colour::Length: return 0x008000;
    case Colour::Volume: return 0x996600;
    case Colour::Octave: return 0x7A00CC;
    case Colour::Tempo: return 0xCC4400;
    case Colour::Voice: return 0xD00000;
    case Colour::Unread: return 0xB0B0B0;
    case Colour::OverriddenTempo: return 0xE8A070;  // the tempo's colour, faded
    // The same value that MarkRgb gives for no mark, so the end character does not stand out from
    // an unmarked background.
    case Colour::EndMark: return 0xFFFFFF;
    }
    return 0x000000;
}

std::uint32_t MarkRgb(Mark mark)
{
    switch (mark) {
    case Mark::None: return 0xFFFFFF;
    case Mark::Hidden: return 0xFFC8C8;
    case Mark::Adjusted: return 0xFFE9A0;
    case Mark::FullWidth: return 0xC8E0FF;
    }
    return 0xFFFFFF;
}

char HalfWidthOf(char32_t c)
{
    const bool letter = (c >= U'Ａ' && c <= U'Ｚ') || (c >= U'ａ' && c <= U'ｚ');
    const bool digit = c >= U'０' && c <= U'９';
    // The full-width forms lie 0xFEE0 above their ASCII counterparts: U+FF21 less 0xFEE0 is 0x41,
    // "A". Other full-width signs give 0, which callers take as "no counterpart".
    if (letter || digit || c == U'＋' || c == U'－' || c == U'＝') return static_cast<char>(c - 0xFEE0);
    return 0;
}

char HalfWidthOf(std::string_view character)
{
    char32_t c = 0;
    // The byte count tells the encoding: the characters in question take three bytes in UTF-8 and
    // two in Shift-JIS. Bytes that do not decode as one whole character give 0.
    if (character.size() == 3 && platform::codepage::Utf8Character(character, c) == 3) return HalfWidthOf(c);
    if (character.size() == 2) {
        const auto sjis = platform::codepage::SjisCharacter(character);
        return sjis ? HalfWidthOf(*sjis) : 0;
    }
    return 0;
}

std::string ToHalfWidth(std::string_view bytes, bool shiftJis)
{
    // Going by whole characters keeps the second byte of a Shift-JIS character from being taken
    // for a character of its own. Everything without a half-width form is copied byte for byte,
    // malformed bytes included.
    const std::vector<std::uint32_t> starts = CharacterStarts(bytes, shiftJis);
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        const std::string_view character = bytes.substr(starts[i], starts[i + 1] - starts[i]);
        const char half = HalfWidthOf(character);
        if (half) {
            out += half;
        } else {
            out += character;
        }
    }
    return out;
}

// The result has one entry more than there are characters, so character i is always the bytes from
// starts[i] up to starts[i + 1]; empty input gives just {0}. CR LF is one character. In UTF-8,
// "a", CR LF and "ｂ" give 0, 1, 3, 6.
std::vector<std::uint32_t> CharacterStarts(std::string_view bytes, bool shiftJis)
{
    std::vector<std::uint32_t> starts;
    starts.reserve(bytes.size() + 1);
    for (std::size_t i = 0; i < bytes.size();) {
        starts.push_back(static_cast<std::uint32_t>(i));
        std::size_t n = 1;
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            n = 2;
        } else if (shiftJis) {
            n = platform::codepage::SjisCharacterLength(bytes.substr(i));
        } else if (static_cast<unsigned char>(bytes[i]) >= 0x80) {
            char32_t c;
            // A malformed UTF-8 sequence has length 0; counting it as one byte keeps the loop
            // moving.
            n = std::max<std::size_t>(platform::codepage::Utf8Character(bytes.substr(i), c), 1);
        }
        i += n;
    }
    starts.push_back(static_cast<std::uint32_t>(bytes.size()));
    return starts;
}

std::string Duration(std::int64_t samples)
{
    // Tenths of a second, rounded half up.
    const std::int64_t tenths = (samples * 10 + pelmo::kSampleRate / 2) / pelmo::kSampleRate;
    // A count of 754 tenths gives 754 / 600 = 1 minute, 75 % 60 = 15 seconds and 4 tenths, so
    // "1:15.4".
    return Join({Number(tenths / 600), ":", Number(tenths / 10 % 60, 2), ".", Number(tenths % 10)});
}

// starts has to follow the layout of CharacterStarts, with the size of bytes as its last entry,
// because the other methods read starts_[character + 1] without a check.
void TextView::Read(std::string bytes, std::vector<std::uint32_t> starts, bool shiftJis)
{
    bytes_ = std::move(bytes);
    starts_ = std::move(starts);
    reading_ = pelmo::ReadText(reinterpret_cast<const std::uint8_t*>(bytes_.data()), bytes_.size());
    readable_ = std::min(bytes_.find('\x1A'), bytes_.size());
    // The list points into reading_.commands, so it has to be rebuilt whenever reading_ is
    // replaced, and the commands must not be changed afterwards. The stable sort keeps commands
    // with the same offset in the reader's order.
    byOffset_.clear();
    byOffset_.reserve(reading_.commands.size());
    for (const auto& c : reading_.commands) byOffset_.push_back(&c);
    std::stable_sort(byOffset_.begin(), byOffset_.end(),
                     [](const CommandReading* a, const CommandReading* b) { return a->offset < b->offset; });
    fullWidth_ = 0;
    // For Shift-JIS the full-width characters are counted over a fresh split of the bytes rather
    // than over the caller's starts, so the count does not depend on how those divide a two-byte
    // character.
    const std::vector<std::uint32_t> own = shiftJis ? CharacterStarts(bytes_, true) : std::vector<std::uint32_t>();
    const std::vector<std::uint32_t>& characters = shiftJis ? own : starts_;
    for (std::size_t i = 0; i + 1 < characters.size(); ++i)
        if (HalfWidthOf(std::string_view(bytes_).substr(characters[i], characters[i + 1] - characters[i]))) ++fullWidth_;
}

std::size_t TextView::ByteAt(std::size_t character) const
{
    return character < Characters() ? starts_[character] : bytes_.size();
}

Colour TextView::ColourOf(std::size_t character) const
{
    // A character shows what the weightiest of its bytes is read as.
    const std::size_t from = starts_[character], to = starts_[character + 1];
    // A character may own no bytes: the second unit of a surrogate pair starts where its character
    // ends. Returning here keeps the code below from reading a byte that belongs to the next
    // character or lies past the end.
    if (from == to) return Colour::Plain;
    // Line breaks, and blanks that are read as nothing, show nothing.
    if (bytes_[from] == '\r' || bytes_[from] == '\n') return Colour::Plain;
    // The byte that ends the text is a control character: no box for it.
    if (bytes_[from] == '\x1A') return Colour::EndMark;
    // A blank that some command reads as its argument fails this test and takes the command's
    // colour.
    if ((bytes_[from] == ' ' || bytes_[from] == '\t') && reading_.bytes[from].role == ByteRole::Ignored &&
        reading_.bytes[from].tempo == ByteRole::Ignored)
        return Colour::Plain;
    // Doubling the role leaves room for the tempo bit, so a tempo reading only decides between
    // bytes of equal role. The order of the ByteRole values therefore matters here. On a tie the
    // earlier byte wins, because the loop below asks for a greater weight.
    auto weight = [&](std::size_t b) {
        const auto& r = reading_.bytes[b];
        return static_cast<int>(r.role) * 2 + (r.tempo != ByteRole::Ignored ? 1 : 0);
    };
    std::size_t best = from;
    for (std::size_t b = from + 1; b < to; ++b)
        if (weight(b) > weight(best)) best = b;
    const Colour colour = ByteColour(reading_.bytes[best]);
    return colour == Colour::Tempo && OverriddenTempoAt(best) ? Colour::OverriddenTempo : colour;
}

// Gives the "m" that covers offset if a later one overrules it, and null for the ruling "m" itself
// or where there is none. Commands of voice 0 are those of the tempo's pre-scan. Comparing
// pointers is enough, since byOffset_ and ruling both point into reading_.commands.
const CommandReading* TextView::OverriddenTempoAt(std::size_t offset) const
{
    if (offset >= reading_.bytes.size() || reading_.bytes[offset].tempo == ByteRole::Ignored) return nullptr;
    const CommandReading* ruling =
        reading_.tempoFrom >= 0 ? &reading_.commands[static_cast<std::size_t>(reading_.tempoFrom)] : nullptr;
    // upper_bound finds the first command that starts after offset, so the candidates are the ones
    // just before it. They are tried from the nearest backwards, at most four of them.
    auto at = std::upper_bound(byOffset_.begin(), byOffset_.end(), offset,
                               [](std::size_t o, const CommandReading* c) { return o < c->offset; });
    for (int k = 0; k < 4 && at != byOffset_.begin(); ++k) {
        const CommandReading* c = *--at;
        if (c->voice == 0 && offset < c->End()) return c == ruling ? nullptr : c;
    }
    return nullptr;
}

std::string TextView::OverriddenReason(std::size_t character) const
{
    const CommandReading* m = nullptr;
    // The first byte of the character that belongs to an overruled "m" decides, so a tip also
    // appears on the digits of that command.
    for (std::size_t b = starts_[character]; b < starts_[character + 1] && !m; ++b) m = OverriddenTempoAt(b);
    if (!m || reading_.tempoFrom < 0) return {};
    const CommandReading& ruling = reading_.commands[static_cast<std::size_t>(reading_.tempoFrom)];
    return Join({"この「", Shown(std::string_view(bytes_).substr(m->offset, 1 + m->argumentBytes)),
                 "」は速さになりません: 後の ", Number(static_cast<std::int64_t>(LineOf(bytes_, ruling.offset))), "行目の「",
                 Shown(std::string_view(bytes_).substr(ruling.offset, 1 + ruling.argumentBytes)),
                 "」が曲の速さを決めます (文章全体の最後の m が速さになります)。"});
}

const CommandReading* TextView::CommandAt(std::size_t offset) const
{
    auto at = std::upper_bound(byOffset_.begin(), byOffset_.end(), offset,
                               [](std::size_t o, const CommandReading* c) { return o < c->offset; });
    // A voice's command and the pre-scan's "m" may overlap; the voice's
    // reading comes first.
    const CommandReading* found = nullptr;
    // A command of a voice is returned at once, while the nearest one of the pre-scan is only kept
    // in case no voice's command covers offset.
    for (int k = 0; k < 4 && at != byOffset_.begin(); ++k) {
        const CommandReading* c = *--at;
        if (offset >= c->End()) continue;
        if (c->voice != 0) return c;
        if (!found) found = c;
    }
    return found;
}

std::string_view TextView::WordAround(std::size_t offset) const
{
    // Longer runs of letters are MML written without blanks, not words.
    constexpr std::size_t kLongestWord = 24;
    std::size_t from = offset, to = offset + 1;
    while (from > 0 && offset - from <= kLongestWord && IsLetter(static_cast<unsigned char>(bytes_[from - 1]))) --from;
    while (to < bytes_.size() && to - offset <= kLongestWord && IsLetter(static_cast<unsigned char>(bytes_[to]))) ++to;
    // The loops above may run just past the limit, which is how a run that is too long is noticed
    // without scanning all of it. A single letter is no word either. The view returned points into
    // bytes_ and is valid until the next Read.
    if (to - from < 2 || to - from > kLongestWord) return {};
    // A word holds a letter that the dialect reads as nothing.
    for (std::size_t b = from; b < to; ++b) {
        const auto& r = reading_.bytes[b];
        if (r.role == ByteRole::Ignored && r.tempo == ByteRole::Ignored) return std::string_view(bytes_).substr(from, to - from);
    }
    return {};
}

Mark TextView::MarkOf(std::size_t character) const
{
    const std::size_t from = starts_[character], to = starts_[character + 1];
    // The marks are tried in order of weight: a hidden command hides an adjusted number, which
    // hides a full-width character. The tests here match those in HiddenReason, so a change to one
    // needs the same change in the other.
    for (std::size_t b = from; b < to; ++b) {
        if (!Acts(reading_.bytes[b])) continue;
        if (to - from > 1) return Mark::Hidden;
        if (IsLetter(static_cast<unsigned char>(bytes_[b])) && !WordAround(b).empty()) return Mark::Hidden;
    }
    for (std::size_t b = from; b < to; ++b) {
        // CommandAt also covers argument bytes, so the whole command is marked, not just its
        // letter.
        const CommandReading* c = CommandAt(b);
        if (c && (!c->converted || c->Clamped())) return Mark::Adjusted;
    }
    if (HalfWidthOf(std::string_view(bytes_).substr(from, to - from))) return Mark::FullWidth;
    return Mark::None;
}

std::vector<Run> TextView::Runs(std::size_t from, std::size_t to) const
{
    // The range is half open and cut at the end of the text. Neighbours that agree in both colour
    // and mark are merged: three equal characters from 0 become the one run 0 to 3.
    std::vector<Run> runs;
    to = std::min(to, Characters());
    for (std::size_t i = from; i < to; ++i) {
        const Colour colour = ColourOf(i);
        const Mark mark = MarkOf(i);
        if (!runs.empty() && runs.back().to == i && runs.back().colour == colour && runs.back().mark == mark) {
            runs.back().to = i + 1;
        } else {
            runs.push_back({i, i + 1, colour, mark});
        }
    }
    return runs;
}

std::u16string ToHalfWidth(std::u16string_view units)
{
    std::u16string out(units);
    // One unit is replaced by one unit, so the length and positions such as the caret stay as they
    // were. Surrogates lie outside the ranges tested and pass unchanged.
    for (char16_t& u : out)
        if (const char half = HalfWidthOf(static_cast<char32_t>(u))) u = static_cast<char16_t>(half);
    return out;
}

std::vector<Look> TextView::Looks(std::size_t from, std::size_t to, const std::vector<UnitRange>& lit) const
{
    // The ranges may come in any order, but the splitting below walks each run from left to right
    // and needs them sorted by their begin.
    std::vector<UnitRange> light = lit;
    std::sort(light.begin(), light.end(), [](const UnitRange& a, const UnitRange& b) { return a.begin < b.begin; });
    std::vector<Look> looks;
    auto add = [&](std::size_t a, std::size_t b, std::optional<std::uint32_t> text, std::optional<std::uint32_t> background) {
        // Empty pieces are dropped here, so the splitting below need not check whether a lit range
        // starts or ends with the run. Touching pieces that look the same are joined again, even
        // across runs.
        if (a >= b) return;
        if (!looks.empty() && looks.back().to == a && looks.back().text == text && looks.back().background == background) {
            looks.back().to = b;
        } else {
            looks.push_back({a, b, text, background});
        }
    };
    for (const Run& run : Runs(from, to)) {
        std::optional<std::uint32_t> text, background;
        if (run.colour != Colour::Plain) text = ColourRgb(run.colour);
        if (run.mark != Mark::None) background = MarkRgb(run.mark);
        std::size_t at = run.from;
        // Each lit range cuts the run in up to three: a run 0 to 10 with 3 to 5 lit gives 0 to 3,
        // 3 to 5 on kLitRgb, and 5 to 10. The text colour stays throughout. Where ranges overlap,
        // at has already passed the begin of the second, so no place is added twice.
        for (const UnitRange& r : light) {
            if (r.end <= at || r.begin >= run.to) continue;
            add(at, r.begin, text, background);
            at = std::max(at, r.begin);
            add(at, std::min(r.end, run.to), text, kLitRgb);
            at = std::min(r.end, run.to);
        }
        add(at, run.to, text, background);
    }
    return looks;
}

std::string TextView::HiddenReason(std::size_t character) const
{
    const std::size_t from = starts_[character], to = starts_[character + 1];
    for (std::size_t b = from; b < to; ++b) {
        const auto& r = reading_.bytes[b];
        if (!Acts(r)) continue;
        const std::string byte = Join({"「", Shown(std::string_view(bytes_).substr(b, 1)), "」"});
        // Shift-JIS characters may have an ASCII letter as their second byte: "ツ" is 83 63, and 63
        // is "c". The position shown counts from 1, so that byte is named as the second.
        if (to - from > 1) {
            return Join({"この文字の ", Number(static_cast<std::int64_t>(b - from + 1)), " バイト目 ", byte, " が",
                         RoleName(r), "として読まれます。文字ではなく 1 バイトずつ読まれるためです。"});
        }
        const std::string_view word = WordAround(b);
        if (!word.empty()) {
            return Join({"語「", word, "」の中の ", byte, " が", RoleName(r),
                         "として読まれます。文字は語としてではなく 1 つずつ読まれます。"});
        }
    }
    return {};
}

std::string TextView::ToolTip(std::size_t character) const
{
    if (character >= Characters()) return {};
    // Reasons that concern how the text is read are gathered first, one per line, and the general
    // hints further down are given only when there are none. An empty result means that there is
    // nothing to tell.
    std::string tip = HiddenReason(character);
    const std::size_t at = starts_[character];
    if (const CommandReading* c = CommandAt(at)) {
        const std::string reason = AdjustedReason(*c, std::string_view(bytes_).substr(c->offset + 1, c->argumentBytes));
        if (!reason.empty()) {
            const std::string command = Shown(std::string_view(bytes_).substr(c->offset, 1 + c->argumentBytes));
            // Join builds a new string before the assignment, so tip can safely be one of its own
            // parts.
            tip = Join({tip, tip.empty() ? "" : "\n", "「", command, "」: ", reason});
        }
    }
    if (const std::string overridden = OverriddenReason(character); !overridden.empty())
        tip = Join({tip, tip.empty() ? "" : "\n", overridden});
    if (!tip.empty()) return tip;
    if (const char half = HalfWidthOf(std::string_view(bytes_).substr(at, starts_[character + 1] - at))) {
        return Join({"全角の文字は読まれません。半角の「", std::string_view(&half, 1),
                     "」にするには、メニューの「全角の英数字を半角にする」を使います。"});
    }
    const auto& r = reading_.bytes[at];
    if (r.role == ByteRole::SecondVoice) return "ここから第2声です (右のチャンネル)。";
    if (r.role == ByteRole::VoiceEnd) return "第2声はここまでです。この後は読まれません。";
    // Two things end the reading, and the place tells them apart: from the first 0x1A on nothing
    // is read, while an unread byte before it stands behind the second "=".
    if (r.role == ByteRole::Unread && r.tempo == ByteRole::Ignored)
        return at >= readable_ ? "バイト 0x1A から後は読まれません: 注釈です (MIDI ファイルから作ったテキストでは、作ったときの説明)。"
                               : "2 つ目の「=」の後は読まれません。";
    if (r.role == ByteRole::Unread)
        return "声としては読まれませんが、m は曲の速さとして読まれます。速さは文章全体の最後の m で決まります。";
    return {};
}

// The line grows piece by piece, with the second voice's numbers only when there is one, for
// example "2声 音符12+8 0:15.4/0:14.0 速さ80(3行目のm080)". The caret's state and the longer details go
// into fields of their own.
Status TextView::StatusAt(std::size_t caret) const
{
    const auto& r = reading_;
    Status s;
    const bool two = r.voices == 2;
    s.text = two ? "2声" : "1声";
    s.text = Join({s.text, " 音符", Number(r.notes[0]), two ? "+" : "", two ? Number(r.notes[1]) : ""});
    s.text = Join({s.text, " ", Duration(r.samples[0]), two ? "/" : "", two ? Duration(r.samples[1]) : ""});
    s.text = Join({s.text, " 速さ", Number(r.tempo)});
    std::string source = "既定";
    // A negative tempoFrom means that no "m" was found; it has to be tested before it is used as
    // an index.
    if (r.tempoFrom >= 0) {
        const CommandReading& m = r.commands[static_cast<std::size_t>(r.tempoFrom)];
        source = Join({Number(static_cast<std::int64_t>(LineOf(bytes_, m.offset))), "行目の",
                       Shown(std::string_view(bytes_).substr(m.offset, 1 + m.argumentBytes))});
    }
    s.text = Join({s.text, "(", source, ")"});
    if (fullWidth_ > 0) s.text = Join({s.text, " 全角", Number(static_cast<std::int64_t>(fullWidth_)), "字"});

    s.caret = CaretAt(caret);
    for (int v = 0; v < r.voices; ++v) {
        s.details = Join({s.details, "第", Number(v + 1), "声: 音符 ", Number(r.notes[v]), "、長さ ",
                          Duration(r.samples[v]), " (", Number(r.samples[v]), " サンプル)\n"});
    }
    s.details = Join({s.details, "曲の速さ ", Number(r.tempo), ": ", r.tempoFrom >= 0 ? source : "",
                      r.tempoFrom >= 0 ? " (文章全体の最後の m が速さになります。2 つ目の「=」の後や語の中の m も読まれます)"
                                       : "m がないので既定の速さ"});
    return s;
}

std::string TextView::CaretAt(std::size_t caret) const
{
    const std::size_t at = ByteAt(caret);
    const pelmo::PlaceState state = reading_.StateAt(at);
    if (state.voice == 0) {
        // The caret may stand behind the last byte, where the reading has no entry, so the bound
        // is tested before the index. In a place that no voice reads, an "m" can still set the
        // tempo and is shown by itself.
        const CommandReading* tempo = at < bytes_.size() && reading_.bytes[at].tempo != ByteRole::Ignored ? CommandAt(at) : nullptr;
        if (tempo) return Join({"速さ ", Number(tempo->value), " の m だけが読まれます"});
        return "ここは読まれません";
    }
    const bool two = reading_.voices == 2;
    // A multiplier of 8, length 12 and volume 80 in the second voice give "第2声 O4 T012 V080"; with
    // a single voice the part before "O" is left out.
    return Join({two ? "第" : "", two ? Number(state.voice) : "", two ? "声 " : "", "O",
                 Number(OctaveOf(state.multiplier)), " T", Number(state.length, 3), " V", Number(state.volume, 3)});
}

// Judges the box by reading the letter and its text exactly as if they stood at the start of an
// MML text, so the verdict follows the reader's own rules. letter has to be a capital, as the step
// to the small letter counts from "A"; the commands in the reading carry small letters. Without a
// matching command the mark stays empty.
BoxMark CheckBox(char letter, std::string_view boxText)
{
    const std::string text = Join({std::string_view(&letter, 1), boxText});
    TextView view;
    view.Read(text, CharacterStarts(text, false));
    const auto& reading = view.Reading();
    const char lower = static_cast<char>(letter - 'A' + 'a');
    const CommandReading* command = nullptr;
    for (const auto& c : reading.commands)
        if (c.offset == 0 && c.letter == lower) command = &c;
    BoxMark mark;
    if (!command) return mark;
    const std::size_t asked = letter == 'O' ? 1 : 3;
    // With "80" in the volume box, a "c" that follows in the text would become the third character
    // of the number. This returns early, because what the reader made of the short number here
    // says nothing about the text it will be inserted into.
    if (boxText.size() < asked) {
        mark.marked = true;
        mark.why = Join({"数が ", Number(static_cast<std::int64_t>(asked)),
                         " 文字に足りないので、挿入した後に続く文字も数の一部として読まれます。"});
        return mark;
    }
    mark.why = AdjustedReason(*command, boxText.substr(0, asked));
    if (boxText.size() > asked) {
        std::string rest =
            Join({"「", Shown(boxText.substr(0, asked)), "」だけが数として読まれ、残りの「", Shown(boxText.substr(asked)), "」は"});
        bool sounds = false;
        // The letter takes byte 0 and the number the next asked bytes, so the rest begins at 1 +
        // asked. With "0805" for the volume, "080" is the number and "5" is the rest. One acting
        // byte is enough to change the wording.
        for (std::size_t b = 1 + asked; b < text.size(); ++b) sounds = sounds || Acts(reading.bytes[b]);
        rest += sounds ? "音符やコマンドとして読まれます。" : "読み飛ばされます。";
        mark.why = mark.why.empty() ? rest : Join({rest, "\n", mark.why});
    }
    // The letters of a tempo that is no number are still read as notes.
    if (letter == 'M' && !command->converted) {
        std::string notes;
        for (std::size_t b = 1; b < text.size(); ++b)
            if (reading.bytes[b].role == ByteRole::Note || reading.bytes[b].role == ByteRole::Rest)
                notes = Join({notes, "「", std::string_view(text).substr(b, 1), "」"});
        if (!notes.empty()) mark.why = Join({mark.why, "\n", notes, " は音符として鳴ります。"});
    }
    // Every reason gathered above also sets the mark, so the box is never marked without an
    // explanation.
    mark.marked = !mark.why.empty();
    return mark;
}

}  // namespace editor
