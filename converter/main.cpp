// pelmo: turns an MML text file into a WAV file through the synthesis
// library, and plays it on request.  Started with no terminal where a display
// is there (as the editor starts it), it shows what it does in a small window.
//
//   pelmo [--window | --no-window] TEXT [TITLE [AUTHOR...]] [/p]
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "mld.h"
#include "pelmo.h"
#include "platform/codepage.h"
#include "platform/io.h"
#include "platform/paths.h"
#include "platform/session.h"
#include "platform/single_player.h"
#include "play.h"
#include "progress.h"
#include "status.h"
#include "wavinfo.h"
#include "words.h"
#ifdef PELMO_CONVERTER_WINDOW
#include "player_window.h"
#endif

namespace {

using converter::Phase;
using converter::Problem;
using converter::Snapshot;
using converter::Status;

std::atomic<bool> StopRequested{false};

void OnSignal(int)
{
    StopRequested.store(true);
}

constexpr const char* kUsage =
    "usage: pelmo [--window | --no-window] TEXT [TITLE [AUTHOR...]] [/p]\n"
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
    "A last word \"/p\" plays the WAV file when it is written.  A newer run for\n"
    "the same WAV file ends an older one (a player of it) before it starts.\n"
    "\n"
    "With no terminal and a display (as the editor starts it) a small window\n"
    "shows the progress, the playing with a stop button, and any failure;\n"
    "--window and --no-window choose either way.\n";

int Fail(Status& status, Problem problem, const std::string& path, const std::string& reason,
         const std::string& message)
{
    std::fprintf(stderr, "pelmo: %s\n", message.c_str());
    status.Update([&](Snapshot& s) {
        s.phase = Phase::Failed;
        s.problem = problem;
        s.problemPath = path;
        s.reason = reason;
    });
    return 1;
}

int FailOnFile(Status& status, const platform::EInOutError& e)
{
    return Fail(status, Problem::FileError, e.Path(), platform::SystemMessage(e.ErrorCode()), e.what());
}

int Stopped(Status& status)
{
    std::fprintf(stderr, "pelmo: stopped\n");
    status.Update([](Snapshot& s) { s.phase = Phase::Stopped; });
    return 1;
}

// lock: held from before the conversion until the caller lets it go, when
// the run is over and its window is gone.
int Run(const std::optional<converter::Request>& request, Status& status, platform::PlayerLock& lock)
{
    if (!request) return Fail(status, Problem::NoText, "", "", "no text file given");

    std::error_code ec;
    const std::string text = std::filesystem::absolute(request->textPath, ec).string();
    if (ec || !platform::FileExists(text))
        return Fail(status, Problem::NoSuchFile, request->textPath, "", "no such file: " + request->textPath);
    if (text.size() > 255)
        return Fail(status, Problem::PathTooLong, text, "",
                    "the path is longer than 255 bytes, which the library cannot take: " + text);
    const std::string ext = platform::path::LowerAZ(platform::path::ExtractFileExt(text));
    if (ext == ".wav" || ext == ".dat")
        return Fail(status, Problem::RefusedName, text, "",
                    "a file ending in \"" + ext + "\" is refused, so that it is never overwritten: " + text);
    const std::string wav = platform::path::LowerPath(platform::path::ChangeFileExt(text, ".wav"));
    status.Update([&](Snapshot& s) {
        s.phase = Phase::Converting;
        s.wavPath = wav;
    });

    // One run at a time for one WAV file: an older one (a player of the same
    // file, most likely) is ended before this one writes or plays anything.
    try {
        switch (lock.Take(wav, [] { return StopRequested.load(); })) {
        case platform::PlayerLock::Outcome::Taken: break;
        case platform::PlayerLock::Outcome::Cancelled: return Stopped(status);
        case platform::PlayerLock::Outcome::HolderStuck:
            return Fail(status, Problem::PlayerBusy, wav, "", "an older run for this WAV file does not end: " + wav);
        }
    } catch (const platform::EInOutError& e) {
        return FailOnFile(status, e);
    }
    std::optional<converter::ConversionProgress> progress;
    if (status.Watched()) progress.emplace(text, wav);

    // The library reports nothing: a WAV file that appeared or changed is
    // the only sign of success.
    const std::int64_t before = platform::ModificationTime(wav);
    while (zorun() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    zow2wav(text.c_str());
    auto looked = std::chrono::steady_clock::now();
    while (zorun() != 0) {
        if (StopRequested.load()) zostop();
        if (progress && std::chrono::steady_clock::now() - looked > std::chrono::milliseconds(25)) {
            const double share = progress->Sample();
            status.Update([&](Snapshot& s) { s.converted = share; });
            looked = std::chrono::steady_clock::now();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (StopRequested.load()) return Stopped(status);
    const std::int64_t after = platform::ModificationTime(wav);
    if (after < 0 || after == before)
        return Fail(status, Problem::NotWritten, wav, "",
                    "nothing was written (a file could not be read or written): " + wav);
    const auto info = converter::ReadWav(wav, request->play);
    if (!info) return Fail(status, Problem::NotWav, wav, "", "the written file is no complete WAV file: " + wav);
    std::printf("%s: %s, %d-bit, %d Hz, %.2f s\n", wav.c_str(), info->channels == 2 ? "stereo" : "mono", info->bits,
                info->rate, info->Seconds());
    std::fflush(stdout);
    converter::Made made;
    made.wav = wav;
    made.channels = info->channels;
    made.seconds = info->Seconds();
    made.wavBytes = platform::FileSize(wav);

    // The ringtone file beside it, from the same notes.
    const std::string mld = platform::path::LowerPath(platform::path::ChangeFileExt(text, ".mld"));
    try {
        const auto melody = pelmo::ReadMelody(platform::ReadWholeFile(text));
        const auto& voices = melody.voices;
        namespace cp = platform::codepage;
        const std::string title = cp::Utf8ToSjis(request->title, true).value_or("?");
        const std::string author = cp::Utf8ToSjis(request->author, true).value_or("?");
        const auto bytes = converter::BuildMld(melody, title, author);
        converter::WriteMld(mld, bytes);
        std::size_t notes = 0;
        for (const auto& v : voices)
            for (const auto& t : v) notes += t.isNote;
        std::printf("%s: %zu voice%s, %zu notes\n", mld.c_str(), voices.size(), voices.size() > 1 ? "s" : "", notes);
        std::fflush(stdout);
        made.mld = mld;
        made.voices = static_cast<int>(voices.size());
        made.notes = notes;
        made.mldBytes = static_cast<std::int64_t>(bytes.size());
    } catch (const platform::EInOutError& e) {
        return FailOnFile(status, e);
    }
    status.Update([&](Snapshot& s) {
        s.phase = Phase::Made;
        s.converted = 1;
        s.made = made;
    });

    if (request->play) {
        status.Update([&](Snapshot& s) {
            s.phase = Phase::Playing;
            s.totalSeconds = info->Seconds();
        });
        std::string error;
        const auto played = [&](double seconds, double) {
            status.Update([&](Snapshot& s) { s.playedSeconds = seconds; });
        };
        if (!converter::Play(*info, StopRequested, error, played)) {
            const std::string prefix = "no audio output: ";
            const std::string reason = error.rfind(prefix, 0) == 0 ? error.substr(prefix.size()) : error;
            return Fail(status, Problem::NoAudio, wav, reason, error);
        }
        if (StopRequested.load()) return Stopped(status);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> words(argv + 1, argv + argc);
    // The window options stand before the text's words, which are the
    // editor's and are never taken for options.
    std::optional<bool> window;
    while (!words.empty() && (words[0] == "--window" || words[0] == "--no-window")) {
        window = words[0] == "--window";
        words.erase(words.begin());
    }
    if (words.empty() || words[0] == "--help" || words[0] == "-h") {
        std::fputs(kUsage, words.empty() ? stderr : stdout);
        return words.empty() ? 2 : 0;
    }
    const auto request = converter::ParseWords(words, platform::FileExists);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    platform::PlayerLock lock;

#ifdef PELMO_CONVERTER_WINDOW
    if (window.value_or(!platform::HasTerminal()) && platform::HasDisplay()) {
        Status status(true);
        status.Update([&](Snapshot& s) {
            s.title = request ? request->title : "";
            s.play = request && request->play;
        });
        return converter::RunWithWindow(argv[0], status, StopRequested, [&] { return Run(request, status, lock); });
    }
#else
    (void)window;
#endif
    Status status;
    return Run(request, status, lock);
}
