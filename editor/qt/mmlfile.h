// MML text files as the editor reads and writes them.  On disk a text is
// bytes with CR LF line breaks; in the edit box it is Unicode with "\n".
// Texts are UTF-8 (the locale's code page), or Shift-JIS texts from Windows,
// which are saved back in Shift-JIS.  Whatever the file holds comes back as
// the same bytes when the text is saved unchanged, line breaks aside (every
// lone CR or LF becomes CR LF): a byte that stands for no character is kept
// in the text as one of the raw-byte characters below, and a UTF-8
// byte-order mark is kept too.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/core/textbytes.h"

namespace editor {

// The forms of a text's bytes, and the raw-byte characters that hold a byte
// that stands for no character (kRawByteBase + b), are the core's
// (textbytes.h), shared with the Windows window.

struct MmlText {
    QString text;  // lines separated by "\n"
    TextForm form;
};

// Turns file bytes into the edit box's text (DecodeText): CR LF, a lone CR
// and a lone LF each become one line break.  The text is read as UTF-8
// unless Shift-JIS leaves clearly fewer bytes undecoded.
MmlText DecodeMmlText(const std::string& bytes);
// Turns the edit box's text into file bytes: lines separated by CR LF, no
// line break added at the end, raw-byte characters written as their bytes.
// A Shift-JIS text that gained characters Shift-JIS cannot hold is written
// in UTF-8 rather than losing them.
std::string EncodeMmlText(const QString& text, const TextForm& form);
// The same, and where among the bytes the character of each UTF-16 unit of
// the text begins, with the bytes' size last (the second unit of a
// surrogate pair begins where its character ends).
std::string EncodeMmlText(const QString& text, const TextForm& form, std::vector<std::uint32_t>& starts);

// Where the character at position of text begins among the bytes that
// EncodeMmlText makes of it.
std::size_t EncodedOffset(const QString& text, qsizetype position, const TextForm& form);

// Raises platform::EInOutError on failure; a failed write leaves the old
// file whole.  A file larger than the edit box takes (kLargestText), or one
// whose text cannot be held in memory, is refused so.
MmlText ReadMmlFile(const std::string& path);
void WriteMmlFile(const std::string& path, const QString& text, const TextForm& form);

}  // namespace editor
