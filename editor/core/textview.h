// What the editor shows of how its text will be read, without any toolkit:
// a colour for every character, marks where the reading surprises (a
// command hidden in a multi-byte character or in a word, a number brought
// into range), the status line, and marks on the command buttons' boxes.
// All of it comes from the library's own reading of the text's bytes
// (pelmo::ReadText), the reading that the sound is made by; the windows only
// draw it.  Texts are UTF-8 (in the Windows window, whose sources are built
// for code page 932, they are Shift-JIS).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/core/playerfollower.h"
#include "mml/mml_reader.h"

namespace editor {

// How a character is shown.
enum class Colour : std::uint8_t {
    Plain,        // line breaks and ignored blanks
    Ignored,      // read, and no command: dimmed
    Note,
    Rest,
    Accidental,   // "+", "-"
    Length,       // "t" with its argument
    Volume,       // "v" with its argument
    Octave,       // "o" with its argument
    Tempo,        // "m" with its argument (the tempo pre-scan's)
    Voice,        // an "=" that ends a voice
    Unread,       // read by no voice: behind the second "=", from a 0x1A on
    OverriddenTempo,  // an "m" that a later "m" overrides: the tempo is not its
    EndMark,      // the byte 0x1A that ends the text: drawn in the box's background, no glyph
};

enum class Mark : std::uint8_t {
    None,
    Hidden,    // read as a command, but part of a multi-byte character or of a word
    Adjusted,  // a command whose argument is no number, or out of its range
    FullWidth, // a full-width letter, digit, "＋", "－" or "＝": read as nothing
};

// The ASCII character that a full-width letter, digit, "＋", "－" or "＝"
// stands for (typed with the input method left on); 0 for any other.
char HalfWidthOf(char32_t c);
// The same for one character's bytes: UTF-8, or Shift-JIS (two bytes).
char HalfWidthOf(std::string_view character);
// The text's bytes with every such character made its ASCII character.
std::string ToHalfWidth(std::string_view bytes, bool shiftJis);
// The same for the UTF-16 text of an edit box.
std::u16string ToHalfWidth(std::u16string_view units);

// The look of each colour and mark, 0xRRGGBB: the text colour of a Colour
// (Plain draws in the box's own colour) and the background of a Mark.
std::uint32_t ColourRgb(Colour colour);
std::uint32_t MarkRgb(Mark mark);

// The background of a note a player sounds, drawn over the text's looks.
inline constexpr std::uint32_t kLitRgb = 0xFFD21E;
// Characters beyond the visible part of the box that are coloured too, so
// that a small scroll shows them coloured at once.
inline constexpr std::size_t kColouredMargin = 64;

// Characters [from, to) drawn alike: their text colour and background,
// 0xRRGGBB; none for the box's own.
struct Look {
    std::size_t from = 0, to = 0;
    std::optional<std::uint32_t> text, background;
    bool operator==(const Look&) const = default;
};

// Characters [from, to) of one look.
struct Run {
    std::size_t from = 0, to = 0;
    Colour colour = Colour::Plain;
    Mark mark = Mark::None;
    bool operator==(const Run&) const = default;
};

// Where each character of a text begins among its bytes, and after the last
// the text's size: a CR LF pair is one character (a line break), and so is a
// UTF-8 sequence or, with shiftJis, a lead byte with its trail byte.
std::vector<std::uint32_t> CharacterStarts(std::string_view bytes, bool shiftJis);

// The status line: the whole text's figures and the caret's.
struct Status {
    std::string text;   // voices, notes, the length of each voice, the tempo and where it comes from
    std::string caret;  // octave, length and volume in force at the caret
    std::string details;  // a longer account, for a tool tip
};

// The status line's place in the window's client area, the same in both
// windows: two rows, the whole text's figures over the whole width above,
// the file's name (cut short if need be, never the figures) and the caret's
// figures, kStatusCaretWidth wide at the right, below.
inline constexpr int kStatusLeft = 8, kStatusTop = 381, kStatusWidth = 505, kStatusRow = 18;
inline constexpr int kStatusHeight = 2 * kStatusRow;
inline constexpr int kStatusCaretWidth = 160;
// A text longer than this (in characters) is read again once typing pauses
// for this long (milliseconds); a shorter one at once.
inline constexpr int kLongText = 20000;
inline constexpr int kReadingPause = 150;

// A voice's length as m:ss.s, rounded to a tenth of a second.
std::string Duration(std::int64_t samples);

class TextView {
public:
    // The text as it is saved (the bytes the converter reads) and, for each
    // character of the edit box, where its bytes begin, with the size last.
    // The full-width characters are counted by starts' characters, or, when
    // shiftJis is given, by the text's own Shift-JIS characters (a window
    // whose positions count bytes).
    void Read(std::string bytes, std::vector<std::uint32_t> starts, bool shiftJis = false);

    const pelmo::TextReading& Reading() const { return reading_; }
    const std::string& Bytes() const { return bytes_; }
    std::size_t Characters() const { return starts_.empty() ? 0 : starts_.size() - 1; }

    // The looks of characters [from, to), adjacent characters of one look
    // joined.
    std::vector<Run> Runs(std::size_t from, std::size_t to) const;
    // How characters [from, to) are drawn, with the lit ranges (the notes a
    // player sounds) over their looks; every character in one look, the
    // box's own included, adjacent ones alike joined.
    std::vector<Look> Looks(std::size_t from, std::size_t to, const std::vector<UnitRange>& lit) const;
    // Why a character looks as it does, where there is something to say;
    // empty otherwise.
    std::string ToolTip(std::size_t character) const;
    Status StatusAt(std::size_t caret) const;
    // The caret's part of the status alone, as the caret moves.
    std::string CaretAt(std::size_t caret) const;

private:
    Colour ColourOf(std::size_t character) const;
    Mark MarkOf(std::size_t character) const;
    std::size_t ByteAt(std::size_t character) const;
    // The command whose letter or argument byte is at offset, in the voice
    // that reads it there; null for none.
    const pelmo::CommandReading* CommandAt(std::size_t offset) const;
    // The tempo pre-scan's "m" whose letter or argument byte is at offset,
    // when a later "m" overrides it; null otherwise.
    const pelmo::CommandReading* OverriddenTempoAt(std::size_t offset) const;
    std::string OverriddenReason(std::size_t character) const;
    // The word of ASCII letters that the single-byte character at offset
    // belongs to, when it holds a letter that is read as nothing.
    std::string_view WordAround(std::size_t offset) const;
    std::string HiddenReason(std::size_t character) const;

    std::string bytes_;
    std::size_t readable_ = 0;  // up to the first 0x1A
    std::vector<std::uint32_t> starts_;
    pelmo::TextReading reading_;
    // The commands, pre-scan and voices, by the offset of their letters.
    std::vector<const pelmo::CommandReading*> byOffset_;
    std::size_t fullWidth_ = 0;  // characters that are HalfWidthOf something
};

// A command button's box: whether its text, put behind the button's letter,
// is read as the number it shows.
struct BoxMark {
    bool marked = false;
    std::string why;  // for the tool tip
};
// letter is 'M', 'T' or 'O'.
BoxMark CheckBox(char letter, std::string_view boxText);

}  // namespace editor
