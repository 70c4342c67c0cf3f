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

namespace {

// What the edit box needs for a text: bytes a character, and a little more.
constexpr std::size_t kEditBoxBytesPerCharacter = 16;
constexpr std::size_t kEditBoxSlack = 32u * 1024 * 1024;

std::u16string_view Units(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace

MmlText DecodeMmlText(const std::string& bytes)
{
    BoxText decoded = DecodeText(bytes, u'\n', TextEncoding::Utf8);
    return {QString::fromUtf16(decoded.units.data(), static_cast<qsizetype>(decoded.units.size())), decoded.form};
}

std::string EncodeMmlText(const QString& text, const TextForm& form)
{
    return EncodeText(Units(text), form);
}

std::string EncodeMmlText(const QString& text, const TextForm& form, std::vector<std::uint32_t>& starts)
{
    return EncodeText(Units(text), form, &starts);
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
