// Playing while making, timed as the user meets it: from the start of the
// converter with -p (as F1 starts it) to the first samples handed to the
// sound device, for texts of 3 minutes, 30 minutes and 2 hours; the same for
// playing from the middle of the 30-minute text (Shift+F1); and a whole
// conversion of a 150 s text against SoX making 150 s of the same format.
// Then, with strace when it is installed: how often a two-voice --midi
// conversion opens its text, and how a 60-hour text is refused.
//
// The converter is this build's bin/pelmo, with a probe preloaded
// (pelmo_queue_probe.so) that notes when samples are handed to SDL; sound
// goes to SDL's disk driver in real time, and each player is stopped once
// its first samples are out.
//
//   build/default/bench/play_bench [RUNS]
#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::int64_t Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double Ms(std::int64_t from, std::int64_t to)
{
    return static_cast<double>(to - from) / 1e6;
}

// A melody of about the given length in two voices at tempo 100 (length 48
// lasts 0.3 s), in lines; middle is set to the offset of the first voice's
// middle.
std::string Melody(double seconds, std::size_t* middle = nullptr)
{
    const std::string phrase = "t048 cdefgab o4 cdefgab o5 cdefgab o3 +c-e+f-b r\n";  // 26 tones: 7.8 s
    std::string voice;
    for (double t = 0; t < seconds; t += 7.8) voice += phrase;
    const std::string text = "m100\n" + voice + "=\n" + voice;
    if (middle) *middle = 5 + voice.size() / 2;
    return text;
}

void Write(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv)
{
    std::vector<std::string> vars = extraEnv;
    for (char** e = environ; *e; ++e) vars.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

int Wait(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::optional<std::int64_t> FirstHandOver(const fs::path& probe)
{
    std::ifstream in(probe);
    long long ns = 0;
    if (in >> ns) return ns;
    return std::nullopt;
}

// Milliseconds from the start of a player to its first samples handed to
// the device; negative when none came within ten seconds.
double UntilFirstSamples(const fs::path& pelmo, const std::vector<std::string>& args, const fs::path& dir)
{
    const fs::path probe = dir / "handed";
    fs::remove(probe);
    std::vector<std::string> argv = {pelmo.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string preload = (fs::canonical("/proc/self/exe").parent_path() / "pelmo_queue_probe.so").string();
    const std::int64_t start = Now();
    const pid_t pid = Spawn(argv, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + (dir / "sound.raw").string(),
                                   "PELMO_QUEUE_PROBE=" + probe.string(), "LD_PRELOAD=" + preload, "DISPLAY=",
                                   "WAYLAND_DISPLAY="});
    double ms = -1;
    while (Ms(start, Now()) < 10000) {
        if (auto at = FirstHandOver(probe)) {
            ms = Ms(start, *at);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    kill(pid, SIGTERM);
    Wait(pid);
    return ms;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

void Report(const char* label, const std::vector<double>& ms)
{
    std::printf("  %-44s median %7.1f ms   best %7.1f ms   worst %7.1f ms\n", label, Median(ms),
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()));
}

double WallMs(const std::vector<std::string>& argv)
{
    const std::int64_t start = Now();
    Wait(Spawn(argv, {"DISPLAY=", "WAYLAND_DISPLAY="}));
    return Ms(start, Now());
}

// So many samples at 11025 Hz, in seconds, as SoX reads a length.
std::string Length(std::uintmax_t samples)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(samples) / 11025);
    return text;
}

bool Installed(const char* program)
{
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const fs::path pelmo = fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin" / "pelmo";
    const fs::path dir = fs::temp_directory_path() / ("pelmo-play-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);

    std::size_t middle = 0;
    const struct {
        const char* label;
        double seconds;
    } lengths[] = {{"3 minutes", 180}, {"30 minutes", 1800}, {"2 hours", 7200}};
    std::vector<std::vector<double>> f1(3);
    std::vector<double> from;
    for (int i = 0; i < 3; ++i)
        Write(dir / ("t" + std::to_string(i) + ".txt"), Melody(lengths[i].seconds, i == 1 ? &middle : nullptr));
    // Side by side: each round times every case once.
    for (int r = 0; r < runs; ++r) {
        for (int i = 0; i < 3; ++i)
            f1[i].push_back(UntilFirstSamples(pelmo, {"-p", (dir / ("t" + std::to_string(i) + ".txt")).string()}, dir));
        from.push_back(UntilFirstSamples(pelmo, {"-p", "--from=" + std::to_string(middle), (dir / "t1.txt").string()}, dir));
    }
    std::printf("start of pelmo -p -> first samples handed to the device, two voices, %d runs\n", runs);
    for (int i = 0; i < 3; ++i) Report((std::string("F1, ") + lengths[i].label).c_str(), f1[i]);
    Report("Shift+F1 in the middle of 30 minutes", from);
    std::printf("  2 hours / 3 minutes = %.2f\n", Median(f1[2]) / Median(f1[0]));

    Write(dir / "150.txt", "m100\n" + Melody(150).substr(5, Melody(150).find('=') - 5));
    std::vector<double> ours, sox;
    const bool haveSox = Installed("sox");
    for (int r = 0; r < runs; ++r) {
        ours.push_back(WallMs({pelmo.string(), (dir / "150.txt").string()}));
        if (haveSox)
            sox.push_back(WallMs({"/bin/sh", "-c", "exec sox -n -r 11025 -b 8 -c 1 " + (dir / "sox.wav").string() +
                                                       " synth " + Length(fs::file_size(dir / "150.wav") - 44) +
                                                       " sine 440"}));
    }
    std::printf("\na whole conversion of %.0f s of one voice (WAV and MLD files), %d runs\n",
                static_cast<double>(fs::file_size(dir / "150.wav") - 44) / 11025, runs);
    std::printf("  pelmo  median %7.1f ms\n", Median(ours));
    if (haveSox)
        std::printf("  sox    median %7.1f ms (one 8-bit 11025 Hz sine of the same length): sox / pelmo = %.1f\n",
                    Median(sox), Median(sox) / Median(ours));
    else
        std::printf("  sox not installed: no comparison\n");

    if (Installed("strace")) {
        const fs::path text = dir / "two.txt";
        Write(text, Melody(60));
        const fs::path log = dir / "strace.log";
        Wait(Spawn({"/bin/sh", "-c", "exec strace -f -e trace=open,openat -o " + log.string() + " " + pelmo.string() +
                                         " --midi " + text.string()},
                   {}));
        int opened = 0;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            if (line.find("\"" + text.string() + "\"") != std::string::npos) ++opened;
        std::printf("\na two-voice --midi conversion opens its text %d time%s (strace)\n", opened, opened == 1 ? "" : "s");
    }
    const fs::path huge = dir / "huge" / "sixty.txt";
    fs::create_directories(huge.parent_path());
    Write(huge, "m001 t100 " + std::string(3500, 'c'));  // 3500 notes of 62.5 s: 61 hours
    const std::int64_t start = Now();
    const int status = Wait(Spawn({pelmo.string(), huge.string()}, {"DISPLAY=", "WAYLAND_DISPLAY="}));
    const double refusedMs = Ms(start, Now());
    std::size_t left = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(huge.parent_path())) ++left;
    std::printf("a 61-hour text: exit %d after %.1f ms, %zu file%s in its folder afterwards (the text)\n", status,
                refusedMs, left, left == 1 ? "" : "s");
    fs::remove_all(dir);
    return 0;
}
