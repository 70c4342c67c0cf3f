/*
 * Converts texts and paths between UTF-16 and the two code pages by way of UTF-8, and reads window
 * texts.
 */
#include "editor/win32/wide_win32.h"

#include "platform/codepage.h"

namespace wide {

namespace cp = platform::codepage;

namespace {

std::wstring Wide(const std::u16string& units)
{
    // wchar_t is 16 bits on Windows, so copying unit by unit keeps surrogate pairs whole.
    return std::wstring(units.begin(), units.end());
}

std::u16string Units(std::wstring_view text)
{
    return std::u16string(text.begin(), text.end());
}

}  // namespace

std::wstring FromProgram(std::string_view text)
{
    // A text that is no Shift-JIS (a system message within it) is read as
    // the system's.
    const auto utf8 = cp::SjisToUtf8(text);
    return Wide(cp::Utf8ToUtf16(utf8 ? *utf8 : cp::SystemToUtf8(text)));
}

std::string ToProgram(std::wstring_view text)
{
    return cp::Utf8ToSjis(cp::Utf16ToUtf8(Units(text)), true).value_or(std::string());
}

std::wstring FromPath(std::string_view path)
{
    return Wide(cp::Utf8ToUtf16(cp::SystemToUtf8(path)));
}

std::optional<std::string> ToPath(const std::wstring& path)
{
    return cp::Utf8ToSystemExactly(cp::Utf16ToUtf8(Units(path)));
}

std::string UnheldPathMessage(const std::wstring& path)
{
    std::string message = "\"";
    message += ToProgram(path);
    message += "\" は、この Windows の文字コード (ANSI コードページ) で表せない文字を名前に含むため、"
               "開くことも保存することもできません。\nこの文字を含まない名前にしてください。";
    return message;
}

std::wstring TextOf(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    // The extra unit holds the terminating null, which GetWindowTextW counts in its limit: 5 units
    // of text need room for 6.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(window, text.data(), length + 1);
    // Drops the null and any excess, as the length reported beforehand may exceed the text; a
    // failure gives an empty string.
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return text;
}

}  // namespace wide
