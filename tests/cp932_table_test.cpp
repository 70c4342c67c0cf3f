// The code page 932 table of the WebAssembly build against the C library's
// own conversion, code by code: a new glibc that converts otherwise shows
// here, and the table is made again (platform/tools/cp932_table.c).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/codepage.h"

namespace {

struct TableRun {
    std::uint32_t code;
    std::uint32_t character;
    std::uint32_t count;
    int roundTrip;
};

constexpr TableRun kRuns[] = {
#include "platform/cp932_table.inc"
};

std::string Bytes(unsigned code)
{
    return code > 0xFF ? std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)}
                       : std::string(1, static_cast<char>(code));
}

std::string Utf8(char32_t c)
{
    std::u16string wide;
    if (c >= 0x10000) {
        wide += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        wide += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        wide += static_cast<char16_t>(c);
    }
    return platform::codepage::Utf16ToUtf8(wide);
}

TEST(Cp932Table, EveryCodeAsTheCLibraryConvertsIt)
{
    std::vector<char32_t> decode(65536, 0);
    std::vector<bool> roundTrip(65536, false);
    for (const TableRun& run : kRuns) {
        for (std::uint32_t k = 0; k < run.count; ++k) {
            decode[run.code + k] = run.character + k;
            roundTrip[run.code + k] = run.roundTrip != 0;
        }
    }
    for (unsigned code = 1; code < 65536; ++code) {
        if (code > 0xFF && code < 0x8000) code = 0x8000;
        const std::string bytes = Bytes(code);
        const auto utf8 = platform::codepage::SjisToUtf8(bytes);
        // Two bytes whose trail byte could begin a character of its own
        // convert as two characters: only single characters are compared.
        if (decode[code] != 0) {
            ASSERT_EQ(utf8, Utf8(decode[code])) << std::hex << code;
        } else if (utf8) {
            char32_t c = 0;
            ASSERT_NE(platform::codepage::Utf8Character(*utf8, c), utf8->size()) << std::hex << code;
        }
        const auto character = platform::codepage::SjisCharacter(bytes);
        ASSERT_EQ(character.has_value(), static_cast<bool>(roundTrip[code])) << std::hex << code;
        if (character) {
            ASSERT_EQ(*character, decode[code]) << std::hex << code;
        }
    }
}

}  // namespace
