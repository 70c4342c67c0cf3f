/*
 * Converts MML text between file bytes and the edit box's form, and reads or writes whole files
 * through that conversion.
 */
#include "mmlfile.h"

#include "platform/codepage.h"
#include "platform/io.h"

namespace editor {

namespace cp = platform::codepage;

MmlText DecodeMmlText(const std::string& bytes)
{
    std::string lines;
    lines.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            lines += '\n';
            // The LF of a CR LF pair is skipped, so "a\r\n\rb" becomes "a\n\nb"; the bound covers
            // a CR as the last byte.
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            lines += bytes[i];
        }
    }
    MmlText out;
    // Tested before Shift-JIS, so plain ASCII, valid in both, counts as UTF-8.
    if (cp::IsValidUtf8(lines)) {
        out.text = QString::fromUtf8(lines.data(), static_cast<qsizetype>(lines.size()));
        return out;
    }
    if (auto utf8 = cp::SjisToUtf8(lines)) {
        out.text = QString::fromStdString(*utf8);
        out.encoding = TextEncoding::ShiftJis;
        return out;
    }
    // Neither: show what can be shown.
    out.text = QString::fromUtf8(lines.data(), static_cast<qsizetype>(lines.size()));
    return out;
}

std::string EncodeMmlText(const QString& text, TextEncoding encoding)
{
    QString crlf = text;
    // Raw text from a QTextDocument parts its lines with this separator. It must become "\n"
    // before the last replacement, which looks for "\n" alone.
    crlf.replace(QChar::ParagraphSeparator, QChar('\n'));
    crlf.replace(QChar::LineSeparator, QChar('\n'));
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    const std::string utf8 = crlf.toStdString();
    if (encoding == TextEncoding::ShiftJis) {
        // An empty result falls through to the UTF-8 bytes.
        if (auto sjis = cp::Utf8ToSjis(utf8, false)) return *sjis;
    }
    return utf8;
}

MmlText ReadMmlFile(const std::string& path)
{
    const auto bytes = platform::ReadWholeFile(path);
    return DecodeMmlText(std::string(bytes.begin(), bytes.end()));
}

void WriteMmlFile(const std::string& path, const QString& text, TextEncoding encoding)
{
    const std::string bytes = EncodeMmlText(text, encoding);
    platform::WriteWholeFile(path, bytes.data(), bytes.size());
}

}  // namespace editor
