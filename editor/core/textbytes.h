// MML text files as bytes, without any toolkit: the one mapping between a
// file's bytes and the text of an edit box that both windows use, and a file
// replaced in one step when a text is written.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "mml/pelmo_constants.h"

namespace editor {

// How a text's characters are written as bytes.
enum class TextEncoding { Utf8, ShiftJis };

// How a text is written to its file.
struct TextForm {
    TextEncoding encoding = TextEncoding::Utf8;
    bool byteOrderMark = false;  // the UTF-8 mark EF BB BF in front
};

// A byte that stands for no character of the text's encoding is held in an
// edit box of UTF-16 text as the private-use character kRawByteBase + byte,
// and written back as that byte.
inline constexpr char16_t kRawByteBase = 0xF700;

// A file's text as an edit box holds it: UTF-16 units, each line break one
// unit.
struct BoxText {
    std::u16string units;
    TextForm form;
};

// The bytes of a file as an edit box's text.  CR LF, a lone CR and a lone LF
// each become one lineBreak (a CR or LF is never part of a character: no
// multi-byte character of either encoding holds one).  The text is read as
// UTF-8 unless Shift-JIS leaves clearly fewer bytes undecoded; one with no
// byte above 0x7F takes the encoding usual.  Bytes that are no character,
// and characters the box would take for something else (a zero byte, 0x0B,
// a line or paragraph separator, a raw-byte character), are held as
// raw-byte characters, so that nothing is lost.
BoxText DecodeText(std::string_view bytes, char16_t lineBreak, TextEncoding usual);

// The box's text as the file's bytes: each line break (LF, CR, 0x0B, the
// line and paragraph separators) as CR LF, no line break added at the end,
// raw-byte characters as their bytes, every other run of characters in the
// text's encoding.  A Shift-JIS text that gained a character Shift-JIS
// cannot hold is written in UTF-8 rather than losing it.  A text that
// DecodeText made comes back as its bytes, lone line breaks aside.  With
// starts, where among the bytes the character of each unit begins, the
// bytes' size last (the second unit of a surrogate pair begins where its
// character ends).
std::string EncodeText(std::u16string_view units, const TextForm& form, std::vector<std::uint32_t>* starts = nullptr);

// The largest text the edit box takes: 64 MiB.  A larger file, or one that
// cannot be held in memory, is refused with EInOutError naming it.
inline constexpr std::size_t kLargestText = static_cast<std::size_t>(pelmo::kLargestTextBytes);

// The bytes of a plain file (a link to one followed) of at most limit bytes,
// as large as it was when opened.  A pipe, a device or a larger file is
// refused at once with EInOutError naming it, and so is a lack of memory.
std::string ReadPlainFile(const std::string& path, std::size_t limit);

// What a file that is no text is, told by its first bytes: "WAV", "MLD" or
// "MIDI" by their signatures, "バイナリ" for a zero byte among the first
// 4 KiB; empty for a text.
std::string NotTextKind(std::string_view bytes);

// A file refused because it is no text; what() is the message for the user.
class ENotText : public std::runtime_error {
public:
    ENotText(const std::string& path, const std::string& kind);
};

// A text to edit: the bytes of a plain file of at most kLargestText bytes,
// raising ENotText for a file that is no text; EInOutError on failure,
// a lack of memory included.
std::string ReadEditableFile(const std::string& path);

// Replaces path with exactly these bytes in one step: they are written to a
// file beside it, which then takes its name.  When anything fails the old
// file stays as it was, nothing is left behind, and the EInOutError raised
// names path.
void ReplaceTextFile(const std::string& path, std::string_view bytes);

// Writes the working text "pelmo.txt" into folder (which ends in its
// separator) in place: made, or a plain file of its own emptied and written;
// never reached through a link, never a pipe or device, never a file with
// other names.  Raises EInOutError.
void WriteWorkingText(const std::string& folder, std::string_view bytes);

}  // namespace editor
