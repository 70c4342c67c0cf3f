// pelmo: turns MML text files into WAV files through the synthesis library,
// writes their MLD (and on request MIDI) files, and plays them on request.
// The command line and the conversion live in cli and convert; this is the
// program around them: stop requests, sound
// output, and the player window when nobody reads its messages (as when the
// editor starts it): Qt's on POSIX systems, the system's own on Windows.
// On POSIX systems sound and window are modules loaded only when needed
// (front_ends.h).
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "converter/core/cli.h"
#include "converter/core/editor_link.h"
#include "converter/core/messages.h"
#include "platform/io.h"
#include "platform/process.h"
#include "platform/session.h"
#include "platform/single_player.h"
#include "platform/stop.h"
#include "converter/core/status.h"
#if defined(_WIN32)
#include "converter/core/play.h"
#include "converter/win32/window_win32.h"
#define PELMO_HAS_WINDOW
#else
#include "converter/core/front_ends.h"
#if defined(PELMO_CONVERTER_WINDOW)
#define PELMO_HAS_WINDOW
#endif
#endif

namespace {

std::atomic<bool> StopRequested{false};

// Opens once; whoever waits goes on from then.
class Gate {
public:
    void Open()
    {
        std::lock_guard<std::mutex> hold(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> hold(mutex_);
        opened_.wait(hold, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// Loading a module holds the dynamic loader, and a thread cannot be made
// meanwhile: the toolkits wait until the conversion has started (or the run
// has ended without one), so that the samples are made while they load.  Shared with the threads that may outlive main.
const auto LibraryStarted = std::make_shared<Gate>();
std::atomic<int> StopSignal{0};

void OnSignal(int signal)
{
    StopSignal.store(signal);
    StopRequested.store(true);
}

// A report that could not be written (standard output on a full disk)
// fails a run that would have succeeded.  A program started without a
// standard output (by a window program, on Windows) has none to fail.
int WithOutputWritten(int status)
{
    if (!platform::StandardOutputAttached()) return status;
    const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout);
    if (!failed) return status;
    const int code = errno;
    const converter::Message reason = converter::ReasonOf(platform::KindOf(code), std::strerror(code));
    std::fprintf(stderr, "pelmo: %s\n", converter::Tr(N_("cannot write to standard output: %s"), {reason}).Said().c_str());
    return status == 0 ? converter::kExitFailed : status;
}

#ifdef PELMO_HAS_WINDOW
// Runs the conversion while the player window shows it; without the window
// module it runs as at a terminal, its messages on standard error.
int RunWithWindow(const char* program, converter::Status& shown, const std::function<int()>& run)
{
#if defined(_WIN32)
    return converter::RunWithWindow(program, shown, StopRequested, run);
#else
    // The conversion starts at once: the window's toolkit takes longer to
    // load and start than a short text takes to make, and shows the job as
    // it stands once it is up.  Its own locale keeps the job's report the
    // same while the toolkit sets the program's.
    std::future<int> early;
    {
        const platform::NewThreadsLeaveStops stopsStayHere;
        early = std::async(std::launch::async, [&run] {
            // However the run ends, the window is not kept waiting.
            struct OpenAtEnd {
                ~OpenAtEnd() { LibraryStarted->Open(); }
            } open;
            const platform::ThreadLocale numbers;
            return run();
        });
    }
    auto job = [&early] { return early.get(); };
    LibraryStarted->Wait();
    std::string error;
    auto window = reinterpret_cast<converter::WindowEntry>(
        converter::FrontEnd(converter::kWindowModule, converter::kWindowEntry, error));
    if (!window) {
        std::fprintf(stderr, "pelmo: %s\n", converter::Tr(N_("no window: %s"), {error}).Said().c_str());
        return job();
    }
    return window(program, shown, StopRequested, job);
#endif
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    platform::CatchStopRequests(OnSignal);
    converter::SetUpLanguage();
    // The editor that started this run is told what sounds; nothing this
    // program starts inherits the channel.
    const std::unique_ptr<converter::EditorLink> editor = converter::EditorLink::FromStarter();

    converter::Session session;
    session.started = [] { LibraryStarted->Open(); };
#if defined(_WIN32)
    session.play = [](converter::SampleStream& samples, const std::atomic<bool>& stop, converter::PlayFailure& failure,
                      const converter::PlayProgress& progress) { return converter::Play(samples, stop, failure, progress); };
#else
    session.play = converter::PlayThroughModule;
#endif
    if (editor) session.play = editor->Following(session.play);
    session.stop = &StopRequested;
    session.say = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
    session.complain = [](const std::string& line) { std::fprintf(stderr, "pelmo: %s\n", line.c_str()); };
    session.output = [](const std::string& bytes) {
        platform::BinaryStandardOutput();
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    };
    auto printHelp = [](const std::string& text, bool error) { std::fputs(text.c_str(), error ? stderr : stdout); };
    // Held from before a file is converted until the run is over and its
    // window has closed.
    platform::PlayerLock player;
    session.player = &player;

    const std::vector<std::string> args = platform::ProgramArguments(argc, argv);
    const converter::Command command = converter::ParseCommandLine(args, platform::FileExists, platform::ProgramArgumentText());
    auto run = [&] {
        return args.empty() ? converter::Run(args, session, printHelp) : converter::Run(command, session, printHelp);
    };
#if !defined(_WIN32)
    // The sound output gets ready while the library makes a text's samples.
    // (A tone's take a few milliseconds, less than a thread beside them saves.)
    if (converter::PlaysAText(command))
        converter::PrepareSound([gate = LibraryStarted] { gate->Wait(); });
#endif
    int status;
    // Without a window the editor that started the run follows it still.
    converter::Status followed(true);
    auto followWithoutWindow = [&] {
        if (!editor) return;
        session.status = &followed;
        editor->Watch(followed);
    };
#ifdef PELMO_HAS_WINDOW
    if (!args.empty() && converter::ShowsWindow(command, platform::HasTerminal(), platform::HasDisplay())) {
        converter::Status shown(true);
        converter::Describe(command, shown);
        session.status = &shown;
        if (editor) editor->Watch(shown);
        status = RunWithWindow(argv[0], shown, run);
    } else {
        followWithoutWindow();
        status = run();
    }
#else
    followWithoutWindow();
    status = run();
#endif
    LibraryStarted->Open();
    status = WithOutputWritten(status);
    // A stop from the window is the user's, as Ctrl+C is.
    if (status == converter::kExitStopped) return 128 + (StopSignal.load() != 0 ? StopSignal.load() : SIGINT);
    return status;
}
