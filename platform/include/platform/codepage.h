// Code pages: texts are UTF-8 on POSIX (the locale's code page),
// while texts written on Windows come in Shift-JIS (code page 932).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::codepage {

bool IsValidUtf8(std::string_view bytes);
// The length (1 to 4) of the valid UTF-8 character at the front of bytes,
// its code point stored in codePoint; 0 when the front is no such character
// (a stray byte, a cut or overlong sequence, a surrogate).
std::size_t Utf8Character(std::string_view bytes, char32_t& codePoint);

// The length of the Shift-JIS character that bytes begin with, by the code
// page's byte ranges: 2 for a lead byte followed by a trail byte, else 1
// (0 for no bytes).
std::size_t SjisCharacterLength(std::string_view bytes);
// The character that one Shift-JIS character's bytes (one, or a lead and a
// trail byte) stand for, when it converts back to exactly those bytes; empty
// otherwise (no character, or one of the code page's duplicates).
std::optional<char32_t> SjisCharacter(std::string_view bytes);

// Shift-JIS (code page 932) to UTF-8; empty when the bytes are no such text.
std::optional<std::string> SjisToUtf8(std::string_view bytes);

// UTF-8 to Shift-JIS.  With replace set, a character that Shift-JIS cannot
// hold becomes "?"; without it the conversion fails (empty) instead.
std::optional<std::string> Utf8ToSjis(std::string_view text, bool replace);

// The system's own texts (command-line words, paths, its messages) and
// UTF-8: on Windows the system's texts are in its ANSI code page, elsewhere
// they are UTF-8 already.  A character the target cannot hold becomes "?".
std::string SystemToUtf8(std::string_view text);
std::string Utf8ToSystem(std::string_view text);
// The same, none when a character has no place in the system's code page
// (a file name that would name another file).
std::optional<std::string> Utf8ToSystemExactly(std::string_view text);

// UTF-8 and UTF-16 (the system's wide texts on Windows); a byte sequence or
// a lone surrogate that is no character becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace platform::codepage
