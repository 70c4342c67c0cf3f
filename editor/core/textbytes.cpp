#include "editor/core/textbytes.h"

#include <cerrno>
#include <cstdint>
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
