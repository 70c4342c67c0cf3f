// MML text files as bytes, without any toolkit: line breaks made CR LF when a
// file is read, and a file replaced in one step when a text is written.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "mml/pelmo_constants.h"

namespace editor {

// How the bytes of a text are to be read.
enum class Charset {
    SingleByte,  // every byte stands alone (UTF-8 has no byte below 0x80 in a sequence)
    ShiftJis,    // code page 932: a lead byte and the byte after it are one character
};

// Every line break as one CR LF: a CR LF pair stays one break, a lone CR and a
// lone LF each become one.  Under Shift-JIS the byte after a lead byte is part
// of its character and never taken for a line break.
std::string ToCrLf(std::string_view bytes, Charset charset);

// A byte that stands for no character of the text's encoding is held in an
// edit box of UTF-16 text as the private-use character kRawByteBase + byte,
// and written back as that byte.
inline constexpr char16_t kRawByteBase = 0xF700;

// Shift-JIS bytes as the UTF-16 text of a box whose line break is one CR
// (the system's rich edit box): CR LF, a lone CR and a lone LF each become
// one CR.  Bytes that are no character of the code page, or a character
// that does not convert back to the same bytes, are held as raw-byte
// characters, and so are a zero byte and 0x0B, which the box would take for
// the text's end and for a line break.
std::u16string SjisToUnits(std::string_view bytes);
// The box's text as Shift-JIS bytes: each CR (and 0x0B, the box's line
// break within a paragraph) as CR LF, raw-byte characters as their bytes, a
// character that Shift-JIS cannot hold as "?".  Text that SjisToUnits made
// comes back as its bytes, line breaks aside.  With starts, where among the
// bytes the character of each unit begins, the bytes' size last (the second
// unit of a surrogate pair begins where its character ends).
std::string UnitsToSjis(std::u16string_view units, std::vector<std::uint32_t>* starts = nullptr);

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

// The whole file with its line breaks made CR LF; EInOutError on failure,
// ENotText for a file that is no text.
std::string ReadTextFile(const std::string& path, Charset charset);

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
