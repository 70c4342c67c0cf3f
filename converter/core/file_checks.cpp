/*
 * Decides from the file system and from names whether a text can be read and whether converting it
 * would overwrite the text itself. Both functions return their findings as messages and leave the
 * files alone; an empty result means no objection.
 */
#include "converter/core/file_checks.h"

#include <vector>

#include "platform/io.h"
#include "platform/paths.h"
#include "platform/working_files.h"
#include "library/job_files.h"
#include "mml/text_names.h"

namespace converter {

namespace {

namespace path = platform::path;

}  // namespace

TextProblem WhyNoText(const std::string& text)
{
    if (const int code = platform::PathError(text)) {
        // Only a missing file counts as NoSuchFile; other errors on the path become FileError with
        // a wording of their own.
        const bool missing = platform::IsNotFound(code);
        const Message reason = ReasonOf(platform::KindOf(code), platform::SystemMessage(code));
        return {missing ? Problem::NoSuchFile : Problem::FileError, reason,
                Tr(missing ? N_("cannot open \"%s\": %s") : N_("cannot reach \"%s\": %s"), {text, reason})};
    }
    if (!platform::FileExists(text))
        return {Problem::NoSuchFile, Tr(N_("no regular file")), Tr(N_("\"%s\" is no regular file"), {text})};
    return {};
}

Message WhyTextRefused(const std::string& text, bool mld, bool midi)
{
    // The extension and working-name checks use the resolved name, so a link with a harmless name
    // does not hide what it points to. When the two names differ, the message shows both.
    const std::string real = platform::RealPath(text);
    const bool named = real == text;
    auto refused = [&](const Message& why) {
        return named ? Tr(N_("%s, so that it is never overwritten: %s"), {why, text})
                     : Tr(N_("%s, so that it is never overwritten: %s (%s)"), {why, text, real});
    };
    if (const std::string ext = pelmo::RefusedTextExtension(real, mld, midi); !ext.empty())
        return refused(Tr(N_("a file ending in \"%s\" is refused"), {ext}));
    if (platform::IsWorkingFileName(path::FileNameOf(real))) return refused(Tr(N_("a text under a working file's name is refused")));

    // Hard links, and links whose file has a name of its own.
    std::vector<std::string> written = pelmo::JobFileNames(text);
    // With mld set and midi not, only the .mld name and that name with .part are added.
    for (const auto& [wanted, ext2] : {std::pair{mld, ".mld"}, std::pair{midi, ".mid"}}) {
        if (!wanted) continue;
        const std::string out = pelmo::MadeFileName(text, ext2);
        written.insert(written.end(), {out, out + ".part"});
    }
    // The output names come from the name as given, since that is what the conversion builds on;
    // comparing files instead of strings catches a text that is one of them under another name.
    for (const auto& out : written)
        if (platform::SameFile(text, out))
            return refused(Tr(N_("a text that is also \"%s\", a file the conversion writes, is refused"), {out}));
    return {};
}

}  // namespace converter
