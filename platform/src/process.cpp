#include "platform/process.h"

#include "platform/channel.h"
#include "platform/io.h"
#include "platform/stop.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>
#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace platform {

std::string ProgramFile()
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

namespace {

// The environment of a started program: this program's, with the channel's
// variable naming channel when there is one (and never an inherited one).
std::vector<char*> ChildEnvironment(int channel, std::string& own)
{
    std::vector<char*> env;
    const std::string prefix = std::string(kChannelVariable) + "=";
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) env.push_back(*e);
    if (channel >= 0) {
        own = prefix + std::to_string(channel);
        env.push_back(own.data());
    }
    env.push_back(nullptr);
    return env;
}

// Starts program with args; the system's error code when it cannot be
// started, else 0 and its process id in pid.  With channel (a descriptor of
// this program's) the program gets it as descriptor kChildChannel, named
// by the channel's variable.
constexpr int kChildChannel = 3;

int Spawn(const std::string& program, const std::vector<std::string>& args, pid_t& pid, int channel = -1)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The program gets stop requests even when this thread leaves them to
    // others (stop.h): a blocked signal would stay blocked in it.
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    sigdelset(&mask, SIGINT);
    sigdelset(&mask, SIGTERM);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    // Every descriptor of ours is closed on exec but the channel's copy:
    // only this program gets it.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (channel >= 0) posix_spawn_file_actions_adddup2(&actions, channel, kChildChannel);
    std::string own;
    std::vector<char*> env = ChildEnvironment(channel >= 0 ? kChildChannel : -1, own);
    const bool search = program.find('/') == std::string::npos;
    const int rc = search ? posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), env.data())
                          : posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return rc;
}

// Collects the exit of the program with pid on a thread of its own, so that
// no finished child lingers, and tells ended of it.
void Reap(pid_t pid, const std::function<void(bool started, int exitStatus)>& ended)
{
    const NewThreadsLeaveStops stopsStayWithTheProgram;
    std::thread([pid, ended] {
        int status = 0;
        pid_t got;
        while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        if (!ended) return;
        if (got != pid)
            ended(true, -1);
        else
            ended(true, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }).detach();
}

}  // namespace

void StartProgram(const std::string& program, const std::vector<std::string>& args)
{
    pid_t pid = 0;
    if (const int code = Spawn(program, args, pid)) throw EInOutError(code, program, "cannot start");
    Reap(pid, {});
}

void StartProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::function<void(bool started, int exitStatus)>& ended)
{
    pid_t pid = 0;
    if (Spawn(program, args, pid) != 0) {
        if (ended) ended(false, -1);
        return;
    }
    Reap(pid, ended);
}

ChannelReader StartProgramWithChannel(const std::string& program, const std::vector<std::string>& args)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw EInOutError(errno, program, "cannot start");
    ChannelReader reader(ends[0]);
    // The channel's copy in the program must be a new descriptor, or dup2
    // would leave it closed on exec.
    int writeEnd = ends[1];
    if (writeEnd == kChildChannel) {
        writeEnd = ::fcntl(ends[1], F_DUPFD_CLOEXEC, kChildChannel + 1);
        const int code = errno;
        ::close(ends[1]);
        if (writeEnd < 0) throw EInOutError(code, program, "cannot start");
    }
    pid_t pid = 0;
    const int code = Spawn(program, args, pid, writeEnd);
    ::close(writeEnd);
    if (code) throw EInOutError(code, program, "cannot start");
    // The starter reads without waiting.
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    Reap(pid, {});
    return reader;
}

void OpenWithViewer(const std::string& path)
{
    StartProgram("xdg-open", {path});
}

void OpenWithViewer(const std::string& path, const std::function<void(bool started, int exitStatus)>& ended)
{
    StartProgram("xdg-open", {path}, ended);
}

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::optional<std::string> ProgramArgumentText()
{
    return std::nullopt;
}

}  // namespace platform
