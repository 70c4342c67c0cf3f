// pelmo: turns an MML text file into a WAV file through the synthesis
// library, and plays it on request.
//
//   pelmo TEXT [TITLE [AUTHOR...]] [/p]
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "mld.h"
#include "pelmo.h"
#include "platform/codepage.h"
#include "platform/io.h"
#include "platform/paths.h"
#include "play.h"
#include "wavinfo.h"
#include "words.h"

namespace {

std::atomic<bool> StopRequested{false};

void OnSignal(int)
{
    StopRequested.store(true);
}

constexpr const char* kUsage =
    "usage: pelmo TEXT [TITLE [AUTHOR...]] [/p]\n"
    "\n"
    "Converts the MML text file TEXT into a WAV file beside it (8-bit, 11025 Hz;\n"
    "stereo when the text holds a second voice after \"=\").  The WAV file takes\n"
    "the text's name with the extension \".wav\", the file name in lower case,\n"
    "and a ringtone file (MFi, \".mld\") of the same notes with the title and\n"
    "the author beside it.\n"
    "\n"
    "The words are read as the editor passes them, unquoted: TEXT is the\n"
    "shortest run of leading words that names an existing file, so a path with\n"
    "blanks needs no quotes; the next word is the title, the rest the author.\n"
    "A last word \"/p\" plays the WAV file when it is written.\n";

int Fail(const std::string& message)
{
    std::fprintf(stderr, "pelmo: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty() || words[0] == "--help" || words[0] == "-h") {
        std::fputs(kUsage, words.empty() ? stderr : stdout);
        return words.empty() ? 2 : 0;
    }
    const auto request = converter::ParseWords(words, platform::FileExists);
    if (!request) return Fail("no text file given");

    std::error_code ec;
    const std::string text = std::filesystem::absolute(request->textPath, ec).string();
    if (ec || !platform::FileExists(text)) return Fail("no such file: " + request->textPath);
    if (text.size() > 255)
        return Fail("the path is longer than 255 bytes, which the library cannot take: " + text);
    const std::string ext = platform::path::LowerAZ(platform::path::ExtractFileExt(text));
    if (ext == ".wav" || ext == ".dat")
        return Fail("a file ending in \"" + ext + "\" is refused, so that it is never overwritten: " + text);
    const std::string wav = platform::path::LowerPath(platform::path::ChangeFileExt(text, ".wav"));

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    // The library reports nothing: a WAV file that appeared or changed is
    // the only sign of success.
    const std::int64_t before = platform::ModificationTime(wav);
    while (zorun() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    zow2wav(text.c_str());
    while (zorun() != 0) {
        if (StopRequested.load()) zostop();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (StopRequested.load()) return Fail("stopped");
    const std::int64_t after = platform::ModificationTime(wav);
    if (after < 0 || after == before) return Fail("nothing was written (a file could not be read or written): " + wav);
    const auto info = converter::ReadWav(wav, request->play);
    if (!info) return Fail("the written file is no complete WAV file: " + wav);
    std::printf("%s: %s, %d-bit, %d Hz, %.2f s\n", wav.c_str(), info->channels == 2 ? "stereo" : "mono", info->bits,
                info->rate, info->Seconds());

    // The ringtone file beside it, from the same notes.
    const std::string mld = platform::path::LowerPath(platform::path::ChangeFileExt(text, ".mld"));
    try {
        const auto melody = pelmo::ReadMelody(platform::ReadWholeFile(text));
        const auto& voices = melody.voices;
        namespace cp = platform::codepage;
        const std::string title = cp::Utf8ToSjis(request->title, true).value_or("?");
        const std::string author = cp::Utf8ToSjis(request->author, true).value_or("?");
        converter::WriteMld(mld, converter::BuildMld(melody, title, author));
        std::size_t notes = 0;
        for (const auto& v : voices)
            for (const auto& t : v) notes += t.isNote;
        std::printf("%s: %zu voice%s, %zu notes\n", mld.c_str(), voices.size(), voices.size() > 1 ? "s" : "", notes);
    } catch (const platform::EInOutError& e) {
        return Fail(e.what());
    }

    if (request->play) {
        std::string error;
        if (!converter::Play(*info, StopRequested, error)) return Fail(error);
        if (StopRequested.load()) return Fail("stopped");
    }
    return 0;
}
