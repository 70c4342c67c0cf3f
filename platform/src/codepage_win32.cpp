// Code pages on Windows, through the system's own conversions; the system's
// texts are in its ANSI code page.
#include "platform/codepage.h"

#include <windows.h>

namespace platform::codepage {

namespace {

constexpr UINT kShiftJis = 932;

// Bytes of code page from as UTF-16; empty when they are no such text and
// strict is set (else the system puts U+FFFD in place of a bad byte).
std::optional<std::wstring> Widen(UINT from, std::string_view bytes, bool strict)
{
    if (bytes.empty()) return std::wstring();
    const DWORD flags = strict ? MB_ERR_INVALID_CHARS : 0;
    const int size = static_cast<int>(bytes.size());
    const int n = MultiByteToWideChar(from, flags, bytes.data(), size, nullptr, 0);
    if (n <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(from, flags, bytes.data(), size, wide.data(), n);
    return wide;
}

// UTF-16 as code page to; false when a character has no place in it.
bool Narrow(UINT to, std::wstring_view wide, std::string& out)
{
    out.clear();
    if (wide.empty()) return true;
    const bool utf8 = to == CP_UTF8;
    // No "best fit" look-alikes: a character is held exactly or not at all.
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* used = utf8 ? nullptr : &usedDefault;
    const int size = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(to, flags, wide.data(), size, nullptr, 0, nullptr, used);
    if (n <= 0) return false;
    out.assign(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(to, flags, wide.data(), size, out.data(), n, nullptr, used);
    return !usedDefault;
}

// UTF-16 as code page to, each character it cannot hold (a surrogate pair
// counting as one) as a single "?".
std::string NarrowReplacing(UINT to, std::wstring_view wide)
{
    std::string out;
    if (Narrow(to, wide, out)) return out;
    out.clear();
    std::string one;
    for (std::size_t i = 0; i < wide.size();) {
        std::size_t len = 1;
        if (IS_HIGH_SURROGATE(wide[i]) && i + 1 < wide.size() && IS_LOW_SURROGATE(wide[i + 1])) len = 2;
        out += Narrow(to, wide.substr(i, len), one) ? one : "?";
        i += len;
    }
    return out;
}

}  // namespace

std::optional<char32_t> SjisCharacter(std::string_view bytes)
{
    if (bytes.empty() || bytes.size() > 2) return std::nullopt;
    if (bytes.size() == 1 && bytes[0] == '\0') return U'\0';
    const auto wide = Widen(kShiftJis, bytes, true);
    if (!wide || wide->empty() || wide->size() > 2) return std::nullopt;
    char32_t c = (*wide)[0];
    if (wide->size() == 2) {
        if (!IS_HIGH_SURROGATE((*wide)[0]) || !IS_LOW_SURROGATE((*wide)[1])) return std::nullopt;
        c = 0x10000 + ((c - 0xD800) << 10) + ((*wide)[1] - 0xDC00);
    }
    // Only a character that converts back to the same bytes.
    std::string back;
    if (!Narrow(kShiftJis, *wide, back) || back != bytes) return std::nullopt;
    return c;
}

std::optional<std::string> SjisToUtf8(std::string_view bytes)
{
    const auto wide = Widen(kShiftJis, bytes, true);
    if (!wide) return std::nullopt;
    std::string out;
    if (!Narrow(CP_UTF8, *wide, out)) return std::nullopt;
    return out;
}

std::optional<std::string> Utf8ToSjis(std::string_view text, bool replace)
{
    const auto wide = Widen(CP_UTF8, text, !replace);
    if (!wide) return std::nullopt;
    if (replace) return NarrowReplacing(kShiftJis, *wide);
    std::string out;
    if (!Narrow(kShiftJis, *wide, out)) return std::nullopt;
    return out;
}

std::string SystemToUtf8(std::string_view text)
{
    const auto wide = Widen(CP_ACP, text, false);
    std::string out;
    if (wide) Narrow(CP_UTF8, *wide, out);
    return out;
}

std::string Utf8ToSystem(std::string_view text)
{
    const auto wide = Widen(CP_UTF8, text, false);
    return wide ? NarrowReplacing(CP_ACP, *wide) : std::string();
}

std::optional<std::string> Utf8ToSystemExactly(std::string_view text)
{
    const auto wide = Widen(CP_UTF8, text, true);
    std::string out;
    if (!wide || !Narrow(CP_ACP, *wide, out)) return std::nullopt;
    return out;
}

}  // namespace platform::codepage
