// A host program for the safety tests: loads the library as an outside
// program does and drives one scenario through its three exports, so that a
// test can run it in a process of its own, beside another, or kill it.
//
//   pelmo_safety_host LIBRARY convert TEXT [MAX_FILE_BYTES]
//       converts TEXT and waits for the end; with MAX_FILE_BYTES no file
//       of the process may grow past that size (writes beyond it fail).
//   pelmo_safety_host LIBRARY unload TEXT MARKER OTHER
//       starts TEXT, unloads the library once MARKER exists, loads it again
//       and checks that the same job still runs (a start of OTHER is
//       dropped), then stops it.
//   pelmo_safety_host LIBRARY stop TEXT
//       starts TEXT, checks that the job keeps running a while, stops it.
//
// Exit status: 0 when the scenario held, 1 when a check failed, 2 on bad
// use, 3 when a job did not end.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Library {
    void* handle = nullptr;
    void (*stop)() = nullptr;
    std::int32_t (*run)() = nullptr;
    void (*start)(const char*) = nullptr;

    bool Load(const char* file, int mode)
    {
        handle = dlopen(file, mode);
        if (!handle) return false;
        stop = reinterpret_cast<void (*)()>(dlsym(handle, "zostop"));
        run = reinterpret_cast<std::int32_t (*)()>(dlsym(handle, "zorun"));
        start = reinterpret_cast<void (*)(const char*)>(dlsym(handle, "zow2wav"));
        return stop && run && start;
    }

    // Waits up to a minute for the job to end.
    bool WaitForEnd() const
    {
        for (int i = 0; i < 60000 && run() != 0; ++i) usleep(1000);
        return run() == 0;
    }
};

int Fail(const char* what)
{
    std::fprintf(stderr, "safety host: %s\n", what);
    return 1;
}

bool Exists(const char* path)
{
    struct stat st {};
    return stat(path, &st) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) return 2;
    const char* file = argv[1];
    const std::string command = argv[2];
    const char* text = argv[3];
    Library lib;
    if (!lib.Load(file, RTLD_NOW | RTLD_LOCAL)) {
        Fail("cannot load the library");
        return 2;
    }

    if (command == "convert") {
        if (argc > 4) {
            // A full disk: writes past the limit fail instead of killing.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(std::atoll(argv[4])), static_cast<rlim_t>(std::atoll(argv[4]))};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                Fail("cannot limit the file size");
                return 2;
            }
        }
        lib.start(text);
        return lib.WaitForEnd() ? 0 : 3;
    }

    if (command == "unload" && argc == 6) {
        const char* marker = argv[4];
        const char* other = argv[5];
        lib.start(text);
        for (int i = 0; i < 20000 && !Exists(marker); ++i) usleep(1000);
        if (lib.run() != 1) return Fail("the job ended before the unload");
        // The worker goes on inside the library while the host lets it go.
        dlclose(lib.handle);
        usleep(300000);
        Library again;
        if (!again.Load(file, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) return Fail("the library was unloaded");
        if (again.run() != 1) return Fail("the job is gone after loading again");
        again.start(other);
        again.stop();
        if (!again.WaitForEnd()) return 3;
        dlclose(again.handle);
        return 0;
    }

    if (command == "stop") {
        lib.start(text);
        usleep(300000);
        if (lib.run() != 1) return Fail("the job did not keep running");
        lib.stop();
        return lib.WaitForEnd() ? 0 : 3;
    }
    return 2;
}
