// pelmo: turns MML text files into WAV files through the synthesis library,
// writes their MLD (and on request MIDI) files, and plays them on request.
// The command line and the conversion live in cli and convert; this is the
// program around them: the library's entry points, signals, sound output.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "pelmo.h"
#include "play.h"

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

    const int status = converter::Run(std::vector<std::string>(argv + 1, argv + argc), session, printHelp);
    if (status == converter::kExitStopped) return 128 + StopSignal.load();
    return status;
}
