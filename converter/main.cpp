// pelmo: turns MML text files into WAV files through the synthesis library,
// writes their MLD (and on request MIDI) files, and plays them on request.
// The command line and the conversion live in cli and convert; this is the
// program around them: the library's entry points, stop requests, sound
// output, and the player window when nobody reads its messages (as when the
// editor starts it): Qt's on POSIX systems, the system's own on Windows.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "library_entries.h"
#include "platform/io.h"
#include "platform/process.h"
#include "platform/session.h"
#include "platform/single_player.h"
#include "platform/stop.h"
#include "play.h"
#include "status.h"
#if defined(_WIN32)
#include "window_win32.h"
#define PELMO_HAS_WINDOW
#elif defined(PELMO_CONVERTER_WINDOW)
#include "player_window.h"
#define PELMO_HAS_WINDOW
#endif

namespace {

std::atomic<bool> StopRequested{false};
std::atomic<int> StopSignal{0};

void OnSignal(int signal)
{
    StopSignal.store(signal);
    StopRequested.store(true);
}

}  // namespace

int main(int argc, char** argv)
{
    platform::CatchStopRequests(OnSignal);

    converter::Session session;
    converter::LibraryEntries entries;
    std::string libraryError;
    const bool haveLibrary = converter::FindLibrary(entries, libraryError);
    session.library = {[&](const char* text) { entries.start(text); },
                       [&] { return static_cast<int>(entries.running()); }, [&] { entries.stop(); }};
    session.play = converter::Play;
    session.stop = &StopRequested;
    session.say = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
    session.complain = [](const std::string& line) { std::fprintf(stderr, "pelmo: %s\n", line.c_str()); };
    auto printHelp = [](const std::string& text, bool error) { std::fputs(text.c_str(), error ? stderr : stdout); };
    // Held from before a file is converted until the run is over and its
    // window has closed.
    platform::PlayerLock player;
    session.player = &player;

    const std::vector<std::string> args = platform::ProgramArguments(argc, argv);
    const converter::Command command = converter::ParseCommandLine(args, platform::FileExists, platform::ProgramArgumentText());
    auto run = [&] {
        // Without the library (pelmo.dll missing on Windows) only the help
        // and the version can be had.
        if (!haveLibrary && !args.empty() && command.kind == converter::Command::Kind::Convert) {
            session.complain("the library cannot be loaded: " + libraryError);
            session.Fail(converter::Problem::Other, "", "the library cannot be loaded: " + libraryError);
            return converter::kExitFailed;
        }
        return args.empty() ? converter::Run(args, session, printHelp) : converter::Run(command, session, printHelp);
    };
    int status;
#ifdef PELMO_HAS_WINDOW
    if (!args.empty() && converter::ShowsWindow(command, platform::HasTerminal(), platform::HasDisplay())) {
        converter::Status shown(true);
        converter::Describe(command, shown);
        session.status = &shown;
        status = converter::RunWithWindow(argv[0], shown, StopRequested, run);
    } else {
        status = run();
    }
#else
    status = run();
#endif
    // A stop from the window is the user's, as Ctrl+C is.
    if (status == converter::kExitStopped) return 128 + (StopSignal.load() != 0 ? StopSignal.load() : SIGINT);
    return status;
}
