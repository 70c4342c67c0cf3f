/*
 * Reads texts whole and writes them back, with line ends turned into CR LF where asked. Running
 * out of memory while reading becomes a file error that names the path.
 */
#include "textbytes.h"

#include <cerrno>
#include <new>

#include "platform/io.h"
#include "platform/paths.h"

namespace editor {

namespace {

#ifdef _WIN32
constexpr int kOutOfMemory = 8;  // ERROR_NOT_ENOUGH_MEMORY
#else
constexpr int kOutOfMemory = ENOMEM;
#endif

}  // namespace

std::string ToCrLf(std::string_view bytes, Charset charset)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // A double-byte character is copied as a pair, so its second byte is never tested as a
        // line end. A lead byte that ends the text is copied alone.
        if (charset == Charset::ShiftJis && platform::path::IsSjisLeadByte(static_cast<unsigned char>(c)) &&
            i + 1 < bytes.size()) {
            out += c;
            out += bytes[++i];
        } else if (c == '\r' || c == '\n') {
            out += "\r\n";
            // CR LF counts as one line end: CR LF LF holds two and becomes CR LF CR LF.
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            out += c;
        }
    }
    return out;
}

std::string ReadEditableFile(const std::string& path)
{
    try {
        const auto bytes = platform::ReadWholeFile(path, kLargestText);
        return std::string(bytes.begin(), bytes.end());
    } catch (const std::bad_alloc&) {
        throw platform::EInOutError(kOutOfMemory, path, "cannot open");
    }
}

std::string ReadTextFile(const std::string& path, Charset charset)
{
    try {
        return ToCrLf(ReadEditableFile(path), charset);
    } catch (const std::bad_alloc&) {
        // Reached when the conversion runs out of memory, as ReadEditableFile has already turned
        // its own bad_alloc into this error.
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
    // The name is joined on directly, so folder must end with its separator.
    file.RewritePlain(folder + "pelmo.txt");
    file.Write(bytes.data(), bytes.size());
    file.Close();
}

}  // namespace editor
