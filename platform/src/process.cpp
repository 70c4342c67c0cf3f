#include "platform/process.h"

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

void StartProgram(const std::string& program, const std::vector<std::string>& args)
{
    StartProgram(program, args, {});
}

void StartProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::function<void(bool started, int exitStatus)>& ended)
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
    pid_t pid = 0;
    const bool search = program.find('/') == std::string::npos;
    const int rc = search ? posix_spawnp(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ)
                          : posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        if (ended) ended(false, -1);
        return;
    }
    // Nobody waits for the program's result, but its exit is collected so
    // that no finished child lingers.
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
