#include "textbytes.h"

#include "platform/io.h"
#include "platform/paths.h"

namespace editor {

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

std::string ReadTextFile(const std::string& path, Charset charset)
{
    const auto bytes = platform::ReadWholeFile(path);
    return ToCrLf(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), charset);
}

void ReplaceTextFile(const std::string& path, std::string_view bytes)
{
    platform::WriteFileReplacing(path, bytes.data(), bytes.size());
}

}  // namespace editor
