// Texts as files hold them, and what saving them unchanged writes: the same
// bytes, whatever they are, line breaks aside (a lone CR or LF becomes
// CR LF).  Shared by the unit tests of the mapping and by the Windows
// window's own test.
#pragma once

#include <string>

namespace textcases {

struct SavedCase {
    const char* what;
    std::string bytes;
    std::string saved;
};

inline const SavedCase kSavedCases[] = {
    {"a lead byte before a line end", "cde \x82\r\nfga", "cde \x82\r\nfga"},
    {"a lead byte at the end", "cde\x82", "cde\x82"},
    {"pairs that are no character of code page 932", "\x85\x40 \xED\x40 \xFA\x54 \xEB\x40 c",
     "\x85\x40 \xED\x40 \xFA\x54 \xEB\x40 c"},
    {"UTF-8 as other editors write it", "o4 \xE3\x83\x86" "cde\r\n\xE3\x83\x89", "o4 \xE3\x83\x86" "cde\r\n\xE3\x83\x89"},
    {"UTF-8 with its byte-order mark", "\xEF\xBB\xBF" "c\xE3\x83\x89", "\xEF\xBB\xBF" "c\xE3\x83\x89"},
    {"Shift-JIS with a character whose second byte is \\", "\x83\x68\x83\x5C c\r\n\x83\x7E",
     "\x83\x68\x83\x5C c\r\n\x83\x7E"},
    {"Shift-JIS with bytes that are no character", "\x83\x68\xFD\xA0\x80 \x82", "\x83\x68\xFD\xA0\x80 \x82"},
    {"a character of the raw bytes' own range", "c\xEF\x9D\x81" "d", "c\xEF\x9D\x81" "d"},
    {"control bytes", "c\x01\x0B\x0C\x1A\x7F" "d", "c\x01\x0B\x0C\x1A\x7F" "d"},
    {"lone line ends", "a\nb\rc\n\r", "a\r\nb\r\nc\r\n\r\n"},
};

}  // namespace textcases
