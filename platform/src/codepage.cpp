// Code pages on POSIX systems, through iconv; the system's own texts are
// UTF-8.
#include "platform/codepage.h"

#include <cerrno>
#include <iconv.h>
#include <cstdint>
#include <vector>

namespace platform::codepage {

namespace {

// Converts with iconv; on a character the target cannot hold, writes
// replacement (when given) and skips one input character.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view in, const char* replacement)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    char buffer[4096];
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    bool ok = true;
    while (srcLeft > 0) {
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        const std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        if (r != static_cast<std::size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        if (errno == EILSEQ && replacement) {
            // Skip one UTF-8 character of the input.
            std::size_t len = 1;
            const auto lead = static_cast<unsigned char>(*src);
            if (lead >= 0xF0) len = 4;
            else if (lead >= 0xE0) len = 3;
            else if (lead >= 0xC0) len = 2;
            if (len > srcLeft) len = srcLeft;
            src += len;
            srcLeft -= len;
            out += replacement;
            continue;
        }
        ok = false;
        break;
    }
    iconv_close(cd);
    if (!ok) return std::nullopt;
    return out;
}

}  // namespace

namespace {

// Every one- and two-byte Shift-JIS code that stands for a character and
// converts back to the same bytes, by its code (lead byte times 256 plus
// trail byte, or the single byte); 0 for the others.  Made once, from the
// system's own conversion.
const std::vector<char32_t>& SjisTable()
{
    static const std::vector<char32_t> table = [] {
        std::vector<char32_t> t(65536, 0);
        iconv_t decode = iconv_open("UTF-8", "CP932");
        iconv_t encode = iconv_open("CP932", "UTF-8");
        const auto none = reinterpret_cast<iconv_t>(-1);
        if (decode == none || encode == none) {
            if (decode != none) iconv_close(decode);
            if (encode != none) iconv_close(encode);
            return t;
        }
        // The bytes that in gives through cd, or -1 when it gives none.
        auto convert = [](iconv_t cd, const char* in, std::size_t inLen, char* out, std::size_t outSize) {
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            char* src = const_cast<char*>(in);
            char* dst = out;
            std::size_t dstLeft = outSize;
            if (iconv(cd, &src, &inLen, &dst, &dstLeft) == static_cast<std::size_t>(-1) || inLen != 0) return -1;
            return static_cast<int>(dst - out);
        };
        for (unsigned code = 1; code < 65536; ++code) {
            // A pair begins with a byte of the upper half.
            if (code > 0xFF && code < 0x8000) code = 0x8000;
            const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
            const std::size_t len = code > 0xFF ? 2 : 1;
            const char* in = bytes + 2 - len;
            char utf8[8];
            const int got = convert(decode, in, len, utf8, sizeof utf8);
            char32_t cp = 0;
            if (got <= 0 || Utf8Character(std::string_view(utf8, static_cast<std::size_t>(got)), cp) !=
                                static_cast<std::size_t>(got))
                continue;
            char back[8];
            if (convert(encode, utf8, static_cast<std::size_t>(got), back, sizeof back) != static_cast<int>(len) ||
                std::string_view(back, len) != std::string_view(in, len))
                continue;
            t[code] = cp;
        }
        iconv_close(decode);
        iconv_close(encode);
        return t;
    }();
    return table;
}

}  // namespace

std::optional<char32_t> SjisCharacter(std::string_view bytes)
{
    if (bytes.empty() || bytes.size() > 2) return std::nullopt;
    unsigned code = static_cast<unsigned char>(bytes[0]);
    if (bytes.size() == 2) code = code << 8 | static_cast<unsigned char>(bytes[1]);
    // Byte 0 stands for itself (the table keeps 0 for "none").
    if (code == 0) return U'\0';
    const char32_t c = SjisTable()[code];
    if (c == 0) return std::nullopt;
    return c;
}

std::optional<std::string> SjisToUtf8(std::string_view bytes)
{
    return Convert("UTF-8", "CP932", bytes, nullptr);
}

std::optional<std::string> Utf8ToSjis(std::string_view text, bool replace)
{
    return Convert("CP932", "UTF-8", text, replace ? "?" : nullptr);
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
