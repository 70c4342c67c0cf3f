// pelmo: turns MML text files into WAV files through the synthesis library,
// writes their MLD (and on request MIDI) files, and plays them on request.
// The command line and the conversion live in cli and convert; this is the
// program around them: the library's entry points, signals, sound output,
// and the player window when it runs without a terminal (as the editor
// starts it).
#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "pelmo.h"
#include "platform/io.h"
#include "platform/session.h"
#include "platform/single_player.h"
#include "play.h"
#include "status.h"
#ifdef PELMO_CONVERTER_WINDOW
#include "player_window.h"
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
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    converter::Session session;
    session.library = {[](const char* text) { zow2wav(text); }, [] { return static_cast<int>(zorun()); },
                       [] { zostop(); }};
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

    const std::vector<std::string> args(argv + 1, argv + argc);
    int status;
#ifdef PELMO_CONVERTER_WINDOW
    const converter::Command command = converter::ParseCommandLine(args, platform::FileExists);
    if (!args.empty() && converter::ShowsWindow(command, platform::HasTerminal(), platform::HasDisplay())) {
        converter::Status shown(true);
        converter::Describe(command, shown);
        session.status = &shown;
        status = converter::RunWithWindow(argv[0], shown, StopRequested,
                                          [&] { return converter::Run(command, session, printHelp); });
    } else {
        status = converter::Run(args, session, printHelp);
    }
#else
    status = converter::Run(args, session, printHelp);
#endif
    // A stop from the window is the user's, as Ctrl+C is.
    if (status == converter::kExitStopped) return 128 + (StopSignal.load() != 0 ? StopSignal.load() : SIGINT);
    return status;
}
