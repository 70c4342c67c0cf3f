// Code pages: the editor's texts are UTF-8 on POSIX (the locale's code page),
// while texts written on Windows come in Shift-JIS (code page 932).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::codepage {

bool IsValidUtf8(std::string_view bytes);

// Shift-JIS (code page 932) to UTF-8; empty when the bytes are no such text.
std::optional<std::string> SjisToUtf8(std::string_view bytes);

// UTF-8 to Shift-JIS.  With replace set, a character that Shift-JIS cannot
// hold becomes "?"; without it the conversion fails (empty) instead.
std::optional<std::string> Utf8ToSjis(std::string_view text, bool replace);

}  // namespace platform::codepage
