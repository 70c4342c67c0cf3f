// The code-page rules that need no conversion tables: plain byte work.
#include "platform/codepage.h"

#include "platform/paths.h"

namespace platform::codepage {

// Reads and writes characters by their bit patterns. Utf8Character is the strict decoder with
// which IsValidUtf8 and Utf8ToUtf16 walk a text: it gives the character's length in bytes, or 0
// for an empty, cut short or ill-formed start, and sets codePoint only on success. Utf16ToUtf8
// goes the other way; both conversions put U+FFFD in place of what they cannot read, and so never
// refuse a text.
std::size_t Utf8Character(std::string_view s, char32_t& codePoint)
{
    if (s.empty()) return 0;
    const auto c = static_cast<unsigned char>(s[0]);
    std::size_t len;
    char32_t cp;
    if (c < 0x80) {
        codePoint = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        // C0 and C1 are left out above, since they could begin only overlong forms.
        len = 2, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4, cp = c & 0x07;
    } else {
        return 0;
    }
    // Checked before the loop, so that s[k] stays within the text.
    if (len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto t = static_cast<unsigned char>(s[k]);
        if ((t & 0xC0) != 0x80) return 0;
        // Six bits a trail byte: E3 81 82 goes from 0x3 through 0xC1 to 0x3042.
        cp = (cp << 6) | (t & 0x3F);
    }
    // No overlong forms, no surrogates, nothing past U+10FFFF.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    codePoint = cp;
    return len;
}

bool IsValidUtf8(std::string_view s)
{
    char32_t cp;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = Utf8Character(s.substr(i), cp);
        // A length of 0 must end the loop, which would otherwise stand still.
        if (len == 0) return false;
        i += len;
    }
    return true;
}

// Gives 0 only for no bytes. A lead byte without a fitting trail byte counts as 1, so the byte
// after it is looked at afresh.
std::size_t SjisCharacterLength(std::string_view bytes)
{
    if (bytes.empty()) return 0;
    if (bytes.size() < 2 || !path::IsSjisLeadByte(static_cast<unsigned char>(bytes[0]))) return 1;
    const auto trail = static_cast<unsigned char>(bytes[1]);
    return trail >= 0x40 && trail <= 0xFC && trail != 0x7F ? 2 : 1;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const std::size_t len = Utf8Character(text.substr(i), c);
        if (len == 0) c = 0xFFFD;
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            // U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and lower bits 0x200 give
            // DE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        // One bad byte is passed at a time: a final E3 81 becomes two U+FFFD.
        i += len == 0 ? 1 : len;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        const bool pair = c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
        if (pair) {
            // The increment takes the low half here, so the loop does not meet it again as a lone
            // surrogate.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace platform::codepage
