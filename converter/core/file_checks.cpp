#include "file_checks.h"

#include <vector>

#include "platform/folder_lock.h"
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

// What lies under a working name of the library that keeps it from making
// its file there; empty when nothing does.
std::string WhyNotWorkingName(const std::string& file)
{
    using platform::NameHolder;
    switch (platform::InspectName(file)) {
    case NameHolder::Nothing:
    case NameHolder::Leftover: return "";
    case NameHolder::Busy: return Quoted(file) + " is in use by another conversion";
    case NameHolder::Link: return Quoted(file) + " is a link, and no file is written through a link";
    case NameHolder::HardLinked: return Quoted(file) + " has other names too (hard links), and it is not emptied";
    case NameHolder::NoPlainFile: return Quoted(file) + " is no regular file";
    case NameHolder::UsersFile: break;
    }
    return Quoted(file) + " is a file the conversion did not make, and it is neither emptied nor removed";
}

// What keeps the WAV file from taking its name; empty when nothing does.
std::string WhyNotWavName(const std::string& wav)
{
    if (platform::InspectName(wav) == platform::NameHolder::NoPlainFile) return Quoted(wav) + " is no regular file";
    if (platform::IsReadOnlyFile(wav)) return Quoted(wav) + " is read-only, and it is not replaced";
    return "";
}

// Can a file be made and written in the folder of wav?  The probe is made
// new, so nothing under its name (a link) is touched.
std::string WhyFolderNotWritable(const std::string& wav, const std::string& folder)
{
    const std::string check = wav + ".check";
    try {
        platform::BinaryFile probe;
        if (!probe.CreateNew(check)) return "";
        try {
            const std::uint8_t byte = 0;
            probe.Write(&byte, 1);
            probe.Close();
        } catch (const platform::EInOutError&) {
            probe.CloseQuietly();
            platform::RemoveFile(check);
            throw;
        }
    } catch (const platform::EInOutError& e) {
        return "cannot write in " + Quoted(folder.empty() ? "." : folder) + ": " + e.Reason();
    }
    platform::RemoveFile(check);
    return "";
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

WavProblem WhyNoWav(const std::string& textPath, const std::string& wavPath, bool secondVoice)
{
    const std::string folder = path::FolderWithSeparator(textPath);
    if (const int code = platform::FolderLock::Problem(path::FolderOf(textPath)))
        return {"cannot lock the folder " + Quoted(folder.empty() ? "." : folder) + ": " +
                platform::SystemMessage(code)};
    if (std::string why = WhyNotWorkingName(path::ChangeFileExt(wavPath, ".dat")); !why.empty()) return {why};
    if (secondVoice) {
        const std::string name = path::FileNameOf(wavPath);
        if (path::SameName(name, pelmo::kSecondVoiceWav) || path::SameName(name, pelmo::kMergedWav))
            return {"the library merges the two voices through a working file of the same name", true};
        for (const char* working : {pelmo::kSecondVoiceRaw, pelmo::kSecondVoiceWav, pelmo::kMergedWav})
            if (std::string why = WhyNotWorkingName(folder + working); !why.empty()) return {why, true};
    }
    if (std::string why = WhyNotWavName(wavPath); !why.empty()) return {why};
    return {WhyFolderNotWritable(wavPath, folder)};
}

NoWavMade WhyNoWavMade(const std::string& textPath, const std::string& wavPath, int voices)
{
    const WavProblem why = WhyNoWav(textPath, wavPath, voices == 2);
    if (why.secondVoice) return {Problem::SecondVoice, "the second voice could not be made: " + why.reason};
    return {Problem::NotWritten, why.reason.empty() ? "no reason found: is the disk full?" : why.reason};
}

}  // namespace converter
