#include "editor/core/textbytes.h"

#include <cerrno>
#include <cstdint>
#include <new>

#include "platform/codepage.h"
#include "platform/io.h"
#include "platform/paths.h"

namespace editor {

namespace {

#ifdef _WIN32
constexpr int kOutOfMemory = 8;  // ERROR_NOT_ENOUGH_MEMORY
#else
constexpr int kOutOfMemory = ENOMEM;
#endif

namespace cp = platform::codepage;

constexpr char16_t kVerticalTab = 0x0B;

bool IsRawUnit(char16_t u)
{
    return u == kRawByteBase || u == kRawByteBase + kVerticalTab || (u >= kRawByteBase + 0x80 && u <= kRawByteBase + 0xFF);
}

// A decoded character the box can hold as it is: none of its own raw-byte
// characters and no line or paragraph separator.
bool Holds(char32_t c)
{
    return c > 0xFFFF || (!IsRawUnit(static_cast<char16_t>(c)) && c != 0x2028 && c != 0x2029);
}

void AppendUnits(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}

// The units of the character at i: 2 for a surrogate pair, else 1.
std::size_t UnitsAt(std::u16string_view units, std::size_t i)
{
    const char16_t u = units[i];
    return u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000 ? 2 : 1;
}

// The bytes one character takes: by its code's range, or exactly through
// the conversion.
std::size_t SjisLength(std::u16string_view units, std::size_t i, std::size_t n, bool exact)
{
    const char16_t u = units[i];
    if (u == u'\r' || u == kVerticalTab) return 2;
    if (IsRawUnit(u) || u < 0x80) return 1;
    if (!exact) return n == 2 || (u >= 0xFF61 && u <= 0xFF9F) ? 1 : 2;
    return cp::Utf8ToSjis(cp::Utf16ToUtf8(units.substr(i, n)), true).value_or("?").size();
}

void MeasureSjis(std::u16string_view units, std::size_t size, std::vector<std::uint32_t>& starts)
{
    // The sum by the codes' ranges shows whether a character took other
    // bytes (one that Shift-JIS cannot hold); then each is converted.
    for (const bool exact : {false, true}) {
        starts.assign(units.size() + 1, 0);
        std::uint32_t at = 0;
        for (std::size_t i = 0; i < units.size();) {
            const std::size_t n = UnitsAt(units, i);
            starts[i] = at;
            at += static_cast<std::uint32_t>(SjisLength(units, i, n, exact));
            if (n == 2) starts[i + 1] = at;
            i += n;
        }
        starts.back() = at;
        if (at == size) return;
    }
}

}  // namespace

std::u16string SjisToUnits(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == '\r' || b == '\n') {
            out += u'\r';
            i += b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n' ? 2 : 1;
            continue;
        }
        if (b < 0x80) {
            out += b == 0 || b == kVerticalTab ? static_cast<char16_t>(kRawByteBase + b) : static_cast<char16_t>(b);
            ++i;
            continue;
        }
        const std::string_view one = bytes.substr(i, cp::SjisCharacterLength(bytes.substr(i)));
        if (const auto c = cp::SjisCharacter(one); c && Holds(*c)) {
            AppendUnits(out, *c);
        } else {
            for (const char raw : one) out += static_cast<char16_t>(kRawByteBase + static_cast<unsigned char>(raw));
        }
        i += one.size();
    }
    return out;
}

std::string UnitsToSjis(std::u16string_view units, std::vector<std::uint32_t>* starts)
{
    // Runs between raw bytes go through the code page's conversion whole.
    std::string out;
    std::u16string run;
    out.reserve(units.size());
    auto flush = [&] {
        if (!run.empty()) out += cp::Utf8ToSjis(cp::Utf16ToUtf8(run), true).value_or(std::string(run.size(), '?'));
        run.clear();
    };
    for (const char16_t u : units) {
        if (IsRawUnit(u)) {
            flush();
            out += static_cast<char>(u - kRawByteBase);
        } else if (u == u'\r' || u == kVerticalTab) {
            run += u"\r\n";
        } else {
            run += u;
        }
    }
    flush();
    if (starts) MeasureSjis(units, out.size(), *starts);
    return out;
}

std::string ToCrLf(std::string_view bytes, Charset charset)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (charset == Charset::ShiftJis && platform::path::IsSjisLeadByte(static_cast<unsigned char>(c)) &&
            i + 1 < bytes.size()) {
            out += c;
            out += bytes[++i];
        } else if (c == '\r' || c == '\n') {
            out += "\r\n";
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            out += c;
        }
    }
    return out;
}

std::string ReadPlainFile(const std::string& path, std::size_t limit)
{
#ifdef _WIN32
    constexpr int kTooLarge = 223;  // ERROR_FILE_TOO_LARGE
#else
    constexpr int kTooLarge = EFBIG;
#endif
    try {
        // Never waits for a pipe or a device, never reads one without end.
        platform::BinaryFile file;
        file.OpenReadPlain(path);
        const std::int64_t size = file.Size();
        if (size < 0 || static_cast<std::uint64_t>(size) > limit) throw platform::EInOutError(kTooLarge, path, "too large to open");
        std::string bytes(static_cast<std::size_t>(size), '\0');
        std::size_t got = 0;
        while (got < bytes.size()) {
            const std::size_t n = file.Read(bytes.data() + got, bytes.size() - got);
            if (n == 0) break;
            got += n;
        }
        bytes.resize(got);  // a file that shrank meanwhile
        file.Close();
        return bytes;
    } catch (const std::bad_alloc&) {
        throw platform::EInOutError(kOutOfMemory, path, "cannot open");
    }
}

std::string NotTextKind(std::string_view bytes)
{
    auto starts = [&](std::string_view signature, std::size_t at = 0) {
        return bytes.size() >= at + signature.size() && bytes.substr(at, signature.size()) == signature;
    };
    if (starts("RIFF") && starts("WAVE", 8)) return "WAV";
    if (starts("melo")) return "MLD";
    if (starts("MThd")) return "MIDI";
    if (bytes.substr(0, 4096).find('\0') != std::string_view::npos) return "バイナリ";
    return "";
}

ENotText::ENotText(const std::string& path, const std::string& kind)
    : std::runtime_error("\"" + path + "\" は" + kind + "ファイルで、テキストではないので開きません。")
{
}

std::string ReadEditableFile(const std::string& path)
{
    std::string bytes = ReadPlainFile(path, kLargestText);
    if (const std::string kind = NotTextKind(bytes); !kind.empty()) throw ENotText(path, kind);
    return bytes;
}

std::string ReadTextFile(const std::string& path, Charset charset)
{
    try {
        return ToCrLf(ReadEditableFile(path), charset);
    } catch (const std::bad_alloc&) {
        throw platform::EInOutError(kOutOfMemory, path, "cannot open");
    }
}

void ReplaceTextFile(const std::string& path, std::string_view bytes)
{
    platform::WriteFileReplacing(path, bytes.data(), bytes.size());
}

void WriteWorkingText(const std::string& folder, std::string_view bytes)
{
    platform::BinaryFile file;
    file.RewritePlain(folder + "pelmo.txt");
    file.Write(bytes.data(), bytes.size());
    file.Close();
}

}  // namespace editor
