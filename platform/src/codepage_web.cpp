// Code pages under WebAssembly, where the C library's iconv knows no code
// page 932: the code page's table as glibc converts it (cp932_table.inc),
// so that texts, titles and authors give the very bytes they give on the
// desktop.  The system's own texts are UTF-8.
#include "platform/codepage.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace platform::codepage {

namespace {

struct Run {
    std::uint32_t code;
    std::uint32_t character;
    std::uint32_t count;
    int roundTrip;
};

constexpr Run kRuns[] = {
#include "platform/cp932_table.inc"
};

struct Tables {
    std::vector<char32_t> decode = std::vector<char32_t>(65536, 0);  // by code; 0: none
    std::vector<bool> roundTrip = std::vector<bool>(65536, false);
    std::unordered_map<char32_t, std::uint16_t> encode;
};

const Tables& Cp932()
{
    static const Tables tables = [] {
        Tables t;
        for (const Run& run : kRuns) {
            for (std::uint32_t k = 0; k < run.count; ++k) {
                t.decode[run.code + k] = run.character + k;
                if (run.roundTrip == 0) continue;
                t.roundTrip[run.code + k] = true;
                t.encode.emplace(run.character + k, static_cast<std::uint16_t>(run.code + k));
            }
        }
        return t;
    }();
    return tables;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

unsigned CodeOf(std::string_view bytes)
{
    unsigned code = static_cast<unsigned char>(bytes[0]);
    if (bytes.size() == 2) code = code << 8 | static_cast<unsigned char>(bytes[1]);
    return code;
}

}  // namespace

std::optional<char32_t> SjisCharacter(std::string_view bytes)
{
    if (bytes.empty() || bytes.size() > 2) return std::nullopt;
    const unsigned code = CodeOf(bytes);
    if (code == 0) return U'\0';
    if (!Cp932().roundTrip[code]) return std::nullopt;
    return Cp932().decode[code];
}

std::optional<std::string> SjisToUtf8(std::string_view bytes)
{
    std::string out;
    while (!bytes.empty()) {
        const std::size_t length = SjisCharacterLength(bytes);
        // A lead byte without its trail byte has no character either.
        const unsigned code = CodeOf(bytes.substr(0, length));
        const char32_t c = code == 0 ? U'\0' : Cp932().decode[code];
        if (code != 0 && c == 0) return std::nullopt;
        AppendUtf8(out, c);
        bytes.remove_prefix(length);
    }
    return out;
}

std::optional<std::string> Utf8ToSjis(std::string_view text, bool replace)
{
    std::string out;
    while (!text.empty()) {
        char32_t c = 0;
        std::size_t length = Utf8Character(text, c);
        std::optional<std::uint16_t> code;
        if (length > 0) {
            if (c == 0) {
                code = 0;
            } else if (const auto it = Cp932().encode.find(c); it != Cp932().encode.end()) {
                code = it->second;
            }
        } else {
            // Not UTF-8: the length its lead byte claims; cut short at the
            // end, the text is incomplete and nothing is made of it.
            const auto lead = static_cast<unsigned char>(text[0]);
            length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (length > text.size()) return std::nullopt;
        }
        if (!code) {
            if (!replace) return std::nullopt;
            out += '?';
        } else if (*code > 0xFF) {
            out += static_cast<char>(*code >> 8);
            out += static_cast<char>(*code & 0xFF);
        } else {
            out += static_cast<char>(*code);
        }
        text.remove_prefix(length);
    }
    return out;
}

std::string SystemToUtf8(std::string_view text)
{
    return std::string(text);
}

std::string Utf8ToSystem(std::string_view text)
{
    return std::string(text);
}

std::optional<std::string> Utf8ToSystemExactly(std::string_view text)
{
    return std::string(text);
}

}  // namespace platform::codepage
