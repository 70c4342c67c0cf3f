// Fuzz target: argument conversion against a second, independent reading of
// the same rules built on the standard library's number parsing.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mml/mml_reader.h"

namespace {

// Leading blanks, then a signed decimal or a hexadecimal number with a marker
// ("$", "x", "X", "0x", "0X"), filling the text to its end (or its first zero
// byte); anything else gives the fallback.
long Reference(std::string text, long fallback)
{
    text = text.substr(0, text.find('\0'));
    text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
    std::string digits;
    int base = 10;
    if (!text.empty() && (text[0] == '$' || text[0] == 'x' || text[0] == 'X')) {
        digits = text.substr(1), base = 16;
    } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        digits = text.substr(2), base = 16;
    } else {
        digits = text;
    }
    std::size_t start = 0;
    if (base == 10 && !digits.empty() && (digits[0] == '+' || digits[0] == '-')) start = 1;
    if (digits.size() <= start) return fallback;
    for (std::size_t i = start; i < digits.size(); ++i)
        if (!(base == 16 ? std::isxdigit(static_cast<unsigned char>(digits[i])) : std::isdigit(static_cast<unsigned char>(digits[i]))))
            return fallback;
    return std::strtol(digits.c_str(), nullptr, base);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int count = static_cast<int>(std::min<std::size_t>(size, 3));
    const std::int32_t got = pelmo::ConvertArgument(data, count, -99999);
    const long expected = Reference(std::string(reinterpret_cast<const char*>(data), count), -99999);
    if (got != expected) std::abort();
    return 0;
}
