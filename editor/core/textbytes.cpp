#include "editor/core/textbytes.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>
#include <optional>

#include "platform/codepage.h"
#include "platform/io.h"
#include "platform/paths.h"
#include "editor/core/working_names.h"

namespace editor {

namespace {

#ifdef _WIN32
constexpr int kOutOfMemory = 8;  // ERROR_NOT_ENOUGH_MEMORY
#else
constexpr int kOutOfMemory = ENOMEM;
#endif

namespace cp = platform::codepage;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsRawUnit(char32_t u)
{
    return u >= kRawByteBase && u <= kRawByteBase + 0xFFu;
}

// A decoded character the box gives back as it was read: no raw-byte
// character, no line or paragraph separator, no zero byte (the end of the
// box's text) and no 0x0B (a line break to the system's box).
bool Keeps(char32_t c)
{
    return !IsRawUnit(c) && c != 0x2028 && c != 0x2029 && c != 0 && c != 0x0B;
}

bool IsLineBreak(char16_t u)
{
    return u == u'\n' || u == u'\r' || u == 0x0B || u == 0x2028 || u == 0x2029;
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

void AppendRaw(std::u16string& out, std::string_view bytes)
{
    for (const char b : bytes) out += static_cast<char16_t>(kRawByteBase + static_cast<unsigned char>(b));
}

struct Decoded {
    std::u16string units;
    std::size_t undecoded = 0;  // bytes that stand for no character
    std::size_t multiByte = 0;  // well-formed characters of two bytes or more
};

// One line's bytes (no CR or LF among them) in an encoding.
void DecodeLine(std::string_view line, TextEncoding encoding, Decoded& d)
{
    for (std::size_t i = 0; i < line.size();) {
        std::size_t length = 1;
        std::optional<char32_t> c;
        if (encoding == TextEncoding::Utf8) {
            char32_t code = 0;
            length = cp::Utf8Character(line.substr(i), code);
            if (length != 0) c = code;
            length = std::max<std::size_t>(length, 1);
        } else {
            length = cp::SjisCharacterLength(line.substr(i));
            c = cp::SjisCharacter(line.substr(i, length));
        }
        if (c && length > 1) ++d.multiByte;
        if (c && Keeps(*c)) {
            AppendUnits(d.units, *c);
        } else {
            if (!c) d.undecoded += length;
            AppendRaw(d.units, line.substr(i, length));
        }
        i += length;
    }
}

Decoded DecodeAs(std::string_view bytes, TextEncoding encoding, char16_t lineBreak)
{
    Decoded d;
    d.units.reserve(bytes.size());
    for (std::size_t at = 0; at <= bytes.size();) {
        const std::size_t end = std::min(bytes.find_first_of("\r\n", at), bytes.size());
        DecodeLine(bytes.substr(at, end - at), encoding, d);
        if (end == bytes.size()) break;
        d.units += lineBreak;
        at = end + (bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return d;
}

// The text's bytes in one encoding, lines ended by CR LF; none when
// Shift-JIS cannot hold one of its characters.  Raw-byte characters split
// the text into runs that are converted one by one.
std::optional<std::string> Encode(std::u16string_view units, TextEncoding encoding)
{
    std::string out;
    std::u16string run;
    out.reserve(units.size());
    auto flush = [&] {
        if (run.empty()) return true;
        std::string utf8 = cp::Utf16ToUtf8(run);
        run.clear();
        if (encoding == TextEncoding::Utf8) {
            out += utf8;
            return true;
        }
        const auto sjis = cp::Utf8ToSjis(utf8, false);
        if (sjis) out += *sjis;
        return sjis.has_value();
    };
    for (const char16_t u : units) {
        if (IsRawUnit(u)) {
            if (!flush()) return std::nullopt;
            out += static_cast<char>(u - kRawByteBase);
        } else if (IsLineBreak(u)) {
            if (!flush()) return std::nullopt;
            out += "\r\n";
        } else {
            run += u;
        }
    }
    if (!flush()) return std::nullopt;
    return out;
}

// The units of the character at i: 2 for a surrogate pair, else 1.
std::size_t UnitsAt(std::u16string_view units, std::size_t i)
{
    const char16_t u = units[i];
    return u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000 ? 2 : 1;
}

// The bytes one character takes in an encoding: by its code's range, or
// exactly through the conversion.
std::size_t EncodedLength(std::u16string_view c, TextEncoding encoding, bool exact)
{
    const char32_t u = c.size() == 2 ? 0x10000 + ((c[0] - 0xD800) << 10) + (c[1] - 0xDC00) : c[0];
    if (IsLineBreak(c[0])) return 2;
    if (IsRawUnit(u)) return 1;
    if (exact) return Encode(c, encoding).value_or("").size();
    if (encoding == TextEncoding::ShiftJis) return u < 0x80 || (u >= 0xFF61 && u <= 0xFF9F) ? 1 : 2;
    return u < 0x80 ? 1 : (u < 0x800 ? 2 : (u < 0x10000 ? 3 : 4));
}

void Measure(std::u16string_view units, TextEncoding encoding, std::uint32_t first, std::size_t size,
             std::vector<std::uint32_t>& starts)
{
    // The sum by the codes' ranges shows whether a character took other
    // bytes (a lone surrogate, a code page's exceptions); then each is
    // converted.
    for (const bool exact : {false, true}) {
        starts.assign(units.size() + 1, 0);
        std::uint32_t at = first;
        for (std::size_t i = 0; i < units.size();) {
            const std::size_t n = UnitsAt(units, i);
            starts[i] = at;
            at += static_cast<std::uint32_t>(EncodedLength(units.substr(i, n), encoding, exact));
            if (n == 2) starts[i + 1] = at;
            i += n;
        }
        starts.back() = at;
        if (at == size) return;
    }
}

}  // namespace

BoxText DecodeText(std::string_view bytes, char16_t lineBreak, TextEncoding usual)
{
    BoxText out;
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        out.form.byteOrderMark = true;
        bytes.remove_prefix(kByteOrderMark.size());
    }
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char b) { return static_cast<unsigned char>(b) < 0x80; });
    out.form.encoding = ascii && !out.form.byteOrderMark ? usual : TextEncoding::Utf8;
    Decoded utf8 = DecodeAs(bytes, TextEncoding::Utf8, lineBreak);
    // Shift-JIS must leave fewer bytes undecoded than UTF-8 does, each
    // well-formed multi-byte UTF-8 character counting against it: such
    // characters seldom happen by chance in a Shift-JIS text.
    if (utf8.undecoded > 0) {
        Decoded sjis = DecodeAs(bytes, TextEncoding::ShiftJis, lineBreak);
        if (sjis.undecoded + utf8.multiByte < utf8.undecoded) {
            out.units = std::move(sjis.units);
            out.form.encoding = TextEncoding::ShiftJis;
            return out;
        }
    }
    out.units = std::move(utf8.units);
    return out;
}

std::string EncodeText(std::u16string_view units, const TextForm& form, std::vector<std::uint32_t>* starts)
{
    TextEncoding used = form.encoding;
    std::optional<std::string> bytes = Encode(units, used);
    if (!bytes) {
        used = TextEncoding::Utf8;
        bytes = Encode(units, used);
    }
    const std::string_view mark = form.byteOrderMark ? kByteOrderMark : std::string_view();
    std::string out = std::string(mark) + *bytes;
    if (starts) Measure(units, used, static_cast<std::uint32_t>(mark.size()), out.size(), *starts);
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

void ReplaceTextFile(const std::string& path, std::string_view bytes)
{
    platform::WriteFileReplacing(path, bytes.data(), bytes.size());
}

void WriteWorkingText(const std::string& folder, std::string_view bytes)
{
    platform::BinaryFile file;
    file.RewritePlain(folder + kWorkingText);
    file.Write(bytes.data(), bytes.size());
    file.Close();
}

}  // namespace editor
