// Preloaded into the converter by hearing_bench: notes the moment samples
// are first handed to the sound device.  SDL_QueueAudio is wrapped (the
// sound module reaches SDL through the dynamic linker, so a preloaded
// definition comes first) and each call that hands over samples appends the
// monotonic clock, in nanoseconds, to the file named by PELMO_QUEUE_PROBE.
// The sound module is loaded with its own scope, so SDL itself is found
// through the module's library once it is loaded, not the global one.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int SDL_QueueAudio(std::uint32_t dev, const void* data,
                                                                     std::uint32_t len)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    using Queue = int (*)(std::uint32_t, const void*, std::uint32_t);
    static const auto real = [] {
        void* found = dlsym(RTLD_NEXT, "SDL_QueueAudio");
        if (void* sdl = found ? nullptr : dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD))
            found = dlsym(sdl, "SDL_QueueAudio");
        return reinterpret_cast<Queue>(found);
    }();
    const char* file = std::getenv("PELMO_QUEUE_PROBE");
    if (file && len > 0) {
        char line[32];
        const int n = std::snprintf(line, sizeof line, "%lld\n",
                                    static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        const int fd = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (::write(fd, line, static_cast<std::size_t>(n)) != n) std::perror("queue probe");
            ::close(fd);
        }
    }
    return real ? real(dev, data, len) : -1;
}
