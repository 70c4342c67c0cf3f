#include "file_checks.h"

#include <vector>

#include "platform/io.h"
#include "platform/paths.h"
#include "platform/working_files.h"
#include "text_names.h"

namespace converter {

namespace {

namespace path = platform::path;

std::string Quoted(const std::string& p)
{
    return "\"" + p + "\"";
}

}  // namespace

TextProblem WhyNoText(const std::string& text)
{
    if (const int code = platform::PathError(text)) {
        const bool missing = platform::IsNotFound(code);
        return {missing ? Problem::NoSuchFile : Problem::FileError, platform::SystemMessage(code),
                (missing ? "cannot open " : "cannot reach ") + Quoted(text) + ": " + platform::SystemMessage(code)};
    }
    if (!platform::FileExists(text)) return {Problem::NoSuchFile, "no regular file", Quoted(text) + " is no regular file"};
    return {};
}

std::string WhyTextRefused(const std::string& text, bool mld, bool midi)
{
    const std::string real = platform::RealPath(text);
    const bool named = real == text;
    auto refused = [&](const std::string& why) {
        return why + ", so that it is never overwritten: " + text + (named ? "" : " (" + real + ")");
    };
    if (const std::string ext = pelmo::RefusedTextExtension(real, mld, midi); !ext.empty())
        return refused("a file ending in \"" + ext + "\" is refused");
    if (platform::IsWorkingFileName(path::FileNameOf(real))) return refused("a text under a working file's name is refused");

    // Hard links, and links whose file has a name of its own.
    std::vector<std::string> written = pelmo::JobFileNames(text);
    for (const auto& [wanted, ext2] : {std::pair{mld, ".mld"}, std::pair{midi, ".mid"}}) {
        if (!wanted) continue;
        const std::string out = pelmo::MadeFileName(text, ext2);
        written.insert(written.end(), {out, out + ".part"});
    }
    for (const auto& out : written)
        if (platform::SameFile(text, out))
            return refused("a text that is also " + Quoted(out) + ", a file the conversion writes, is refused");
    return "";
}

}  // namespace converter
