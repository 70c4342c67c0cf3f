#include "editor/qt/mmlfile.h"

#include <algorithm>
#include <memory>
#include <cerrno>
#include <new>
#include <optional>
#include <string_view>

#include "platform/codepage.h"
#include "platform/io.h"
#include "editor/core/textbytes.h"

namespace editor {

namespace cp = platform::codepage;

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// What the edit box needs for a text: bytes a character, and a little more.
constexpr std::size_t kEditBoxBytesPerCharacter = 16;
constexpr std::size_t kEditBoxSlack = 32u * 1024 * 1024;

bool IsRawByte(char32_t c)
{
    return c >= kRawByteBase + 0x80u && c <= kRawByteBase + 0xFFu;
}

// A character the edit box gives back as it was read: not one of the
// raw-byte characters, nor a line or paragraph separator, which the box
// takes for line breaks.
bool Keeps(char32_t c)
{
    return !IsRawByte(c) && c != 0x2028 && c != 0x2029;
}

struct Decoded {
    QString text;
    std::size_t undecoded = 0;   // bytes that stand for no character
    std::size_t multiByte = 0;   // well-formed UTF-8 characters of two bytes or more
};

// Holds bytes as raw-byte characters.
void AppendRawBytes(QString& text, std::string_view bytes)
{
    for (const char b : bytes) text += QChar(static_cast<char16_t>(kRawByteBase + static_cast<unsigned char>(b)));
}

void AppendCharacter(QString& text, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        text += QChar(QChar::highSurrogate(c));
        text += QChar(QChar::lowSurrogate(c));
    } else {
        text += QChar(static_cast<char16_t>(c));
    }
}

Decoded DecodeUtf8(std::string_view s)
{
    Decoded d;
    std::size_t runStart = 0;
    auto flush = [&](std::size_t end) {
        if (end == runStart) return;
        const auto run = QString::fromUtf8(s.data() + runStart, static_cast<qsizetype>(end - runStart));
        if (d.text.isEmpty()) {
            d.text = run;
        } else {
            d.text += run;
        }
    };
    std::size_t i = 0;
    while (i < s.size()) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t c = 0;
        const std::size_t len = cp::Utf8Character(s.substr(i), c);
        if (len != 0) ++d.multiByte;
        if (len != 0 && Keeps(c)) {
            i += len;
            continue;
        }
        flush(i);
        if (len == 0) ++d.undecoded;
        const std::size_t held = len == 0 ? 1 : len;
        AppendRawBytes(d.text, s.substr(i, held));
        i += held;
        runStart = i;
    }
    flush(i);
    return d;
}

Decoded DecodeSjis(std::string_view s)
{
    Decoded d;
    d.text.reserve(static_cast<qsizetype>(s.size()));
    for (std::size_t i = 0; i < s.size();) {
        const std::string_view one = s.substr(i, cp::SjisCharacterLength(s.substr(i)));
        if (auto c = cp::SjisCharacter(one); c && Keeps(*c)) {
            AppendCharacter(d.text, *c);
        } else {
            AppendRawBytes(d.text, one);
            d.undecoded += one.size();
        }
        i += one.size();
    }
    return d;
}

bool IsLineBreak(char16_t c)
{
    // The edit box ends its lines with paragraph separators, and Shift+Enter
    // gives a line separator.
    return c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

// The text's bytes in one encoding, lines ended by CR LF; empty when
// Shift-JIS cannot hold one of its characters.  Raw-byte characters split
// the text into runs that are converted one by one.
std::optional<std::string> Encode(QStringView text, TextEncoding encoding)
{
    std::string out;
    std::string run;  // UTF-8, since the last raw byte
    out.reserve(static_cast<std::size_t>(text.size()));
    auto flush = [&] {
        if (encoding == TextEncoding::Utf8) {
            out += run;
        } else if (!run.empty()) {
            const auto sjis = cp::Utf8ToSjis(run, false);
            if (!sjis) return false;
            out += *sjis;
        }
        run.clear();
        return true;
    };
    qsizetype from = 0;
    auto take = [&](qsizetype to) {
        if (to == from) return;
        const QByteArray utf8 = text.mid(from, to - from).toUtf8();
        run.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (IsLineBreak(c)) {
            take(i);
            run += "\r\n";
        } else if (IsRawByte(c)) {
            take(i);
            if (!flush()) return std::nullopt;
            out += static_cast<char>(c - kRawByteBase);
        } else {
            continue;
        }
        from = i + 1;
    }
    take(text.size());
    if (!flush()) return std::nullopt;
    return out;
}

}  // namespace

MmlText DecodeMmlText(const std::string& bytes)
{
    MmlText out;
    std::string_view rest = bytes;
    if (rest.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        out.form.byteOrderMark = true;
        rest.remove_prefix(kByteOrderMark.size());
    }
    std::string lines;
    lines.reserve(rest.size());
    for (std::size_t at = 0; at < rest.size();) {
        const std::size_t cr = std::min(rest.find('\r', at), rest.size());
        lines.append(rest.substr(at, cr - at));
        if (cr == rest.size()) break;
        lines += '\n';
        at = cr + 1;
        if (at < rest.size() && rest[at] == '\n') ++at;
    }
    // Shift-JIS must leave fewer bytes undecoded than UTF-8 does, each
    // well-formed multi-byte UTF-8 character counting against it: such
    // characters seldom happen by chance in a Shift-JIS text.
    Decoded utf8 = DecodeUtf8(lines);
    if (utf8.undecoded > 0) {
        Decoded sjis = DecodeSjis(lines);
        if (sjis.undecoded + utf8.multiByte < utf8.undecoded) {
            out.text = std::move(sjis.text);
            out.form.encoding = TextEncoding::ShiftJis;
            return out;
        }
    }
    out.text = std::move(utf8.text);
    return out;
}

namespace {

// The text's bytes and the encoding that could hold it.
std::string EncodeAs(const QString& text, const TextForm& form, TextEncoding& used)
{
    std::optional<std::string> bytes;
    used = form.encoding;
    if (form.encoding == TextEncoding::ShiftJis) bytes = Encode(text, TextEncoding::ShiftJis);
    if (!bytes) {
        used = TextEncoding::Utf8;
        bytes = Encode(text, TextEncoding::Utf8);
    }
    return form.byteOrderMark ? std::string(kByteOrderMark) + *bytes : *bytes;
}

// The bytes of one character (one or two UTF-16 units) in an encoding: by
// its code's range, or exactly through the conversion.
std::size_t EncodedLength(QStringView c, TextEncoding encoding, bool exact)
{
    const char32_t u = c.size() == 2 ? QChar::surrogateToUcs4(c[0], c[1]) : c[0].unicode();
    if (IsLineBreak(c[0].unicode())) return 2;
    if (IsRawByte(u)) return 1;
    if (exact) {
        const auto bytes = Encode(c, encoding);
        return bytes ? bytes->size() : 0;
    }
    if (encoding == TextEncoding::ShiftJis) return u < 0x80 || (u >= 0xFF61 && u <= 0xFF9F) ? 1 : 2;
    return u < 0x80 ? 1 : (u < 0x800 ? 2 : (u < 0x10000 ? 3 : 4));
}

}  // namespace

std::string EncodeMmlText(const QString& text, const TextForm& form)
{
    TextEncoding used;
    return EncodeAs(text, form, used);
}

std::string EncodeMmlText(const QString& text, const TextForm& form, std::vector<std::uint32_t>& starts)
{
    TextEncoding used;
    std::string bytes = EncodeAs(text, form, used);
    const std::uint32_t first = form.byteOrderMark ? static_cast<std::uint32_t>(kByteOrderMark.size()) : 0;
    // Characters are measured by their codes' ranges, and one by one
    // through the conversion when the sum shows odd ones (a lone surrogate,
    // a code page's exceptions).
    for (const bool exact : {false, true}) {
        starts.assign(static_cast<std::size_t>(text.size()) + 1, 0);
        std::uint32_t at = first;
        for (qsizetype i = 0; i < text.size();) {
            const qsizetype units = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
            starts[static_cast<std::size_t>(i)] = at;
            at += static_cast<std::uint32_t>(EncodedLength(QStringView(text).mid(i, units), used, exact));
            if (units == 2) starts[static_cast<std::size_t>(i + 1)] = at;
            i += units;
        }
        starts.back() = at;
        if (at == bytes.size()) break;
    }
    return bytes;
}

std::size_t EncodedOffset(const QString& text, qsizetype position, const TextForm& form)
{
    std::vector<std::uint32_t> starts;
    EncodeMmlText(text, form, starts);
    return starts[static_cast<std::size_t>(std::clamp<qsizetype>(position, 0, text.size()))];
}

MmlText ReadMmlFile(const std::string& path)
{
    const std::string bytes = ReadEditableFile(path);
    try {
        MmlText text = DecodeMmlText(bytes);
        // The edit box's document and its layout take several times the
        // text's size, and do not all check what they are given: room for
        // them is made sure of here, where a lack of it can be told.
        const auto room = std::unique_ptr<char[]>(
            new (std::nothrow) char[static_cast<std::size_t>(text.text.size()) * kEditBoxBytesPerCharacter + kEditBoxSlack]);
        if (!room) throw std::bad_alloc();
        return text;
    } catch (const std::bad_alloc&) {
        throw platform::EInOutError(ENOMEM, path, "cannot open");
    }
}

void WriteMmlFile(const std::string& path, const QString& text, const TextForm& form)
{
    const std::string bytes = EncodeMmlText(text, form);
    platform::WriteFileReplacing(path, bytes.data(), bytes.size());
}

}  // namespace editor
