#include "platform/process.h"

#include "platform/io.h"
#include "platform/stop.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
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

// Starts program with args; the system's error code when it cannot be
// started, else 0 and its process id in pid.
int Spawn(const std::string& program, const std::vector<std::string>& args, pid_t& pid)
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
    const bool search = program.find('/') == std::string::npos;
    const int rc = search ? posix_spawnp(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ)
                          : posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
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
