// MML text files as the editor reads and writes them.  On disk a text is
// bytes with CR LF line breaks; in the edit box it is Unicode with "\n".
// Texts are UTF-8 (the locale's code page); a file that is no valid UTF-8 is
// a Shift-JIS text from Windows and is saved back in Shift-JIS.
#pragma once

#include <QString>
#include <string>

namespace editor {

enum class TextEncoding { Utf8, ShiftJis };

struct MmlText {
    QString text;  // lines separated by "\n"
    TextEncoding encoding = TextEncoding::Utf8;
};

// Turns file bytes into the edit box's text: CR LF, a lone CR and a lone LF
// each become one line break.
MmlText DecodeMmlText(const std::string& bytes);
// Turns the edit box's text into file bytes: lines separated by CR LF, no
// line break added at the end.  A Shift-JIS text that gained characters
// Shift-JIS cannot hold is written in UTF-8 rather than losing them.
std::string EncodeMmlText(const QString& text, TextEncoding encoding);

// Raises platform::EInOutError on failure.
MmlText ReadMmlFile(const std::string& path);
void WriteMmlFile(const std::string& path, const QString& text, TextEncoding encoding);

}  // namespace editor
