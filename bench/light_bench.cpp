// How far the editor's light lags behind what the sound device has played.
// Plays a one-minute two-voice text through the converter beside this
// program (bin/pelmo) into SDL's disk driver in real time, reading its
// channel as the editor does; the file the driver writes grows as the
// device takes the samples, so its size is the device's position.  Each
// note lit is timed against the moment the device reached the note's first
// sample.  Prints the median, the 95th percentile and the worst delay.
//
// light_bench [SECONDS]   (60 by default)
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "editor/core/playerfollower.h"
#include "mml/mml_reader.h"
#include "platform/channel.h"
#include "platform/process.h"
#include "converter/core/roll.h"

namespace {

using Clock = std::chrono::steady_clock;

// Two voices in quick notes of different lengths, for about seconds.
std::string Text(int seconds)
{
    // At tempo 50 a note of length 12 lasts 0.15 s, one of 18 0.225 s.
    const char* letters = "cdefgab";
    std::string first = "m050t012", second = "t018o4";
    for (int i = 0; i < seconds * 1000 / 150; ++i) first += letters[i % 7];
    for (int i = 0; i < seconds * 1000 / 225; ++i) second += letters[(i * 3) % 7];
    return first + "\r\n=" + second + "\r\n";
}

std::int64_t Size(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
}

double Percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("light_bench." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string textPath = (dir / "song.txt").string(), played = (dir / "played.raw").string();
    const std::string text = Text(seconds);
    std::ofstream(textPath, std::ios::binary) << text;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", played.c_str(), 1);
    unsetenv("SDL_DISKAUDIODELAY");

    // Where each note of the text begins, by the byte of its letter.
    pelmo::MemorySource source(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const converter::roll::Score score = converter::roll::ReadScore(source);
    std::map<std::size_t, std::int64_t> startOf;
    for (int v = 0; v < score.Voices(); ++v)
        for (const auto& n : score.Notes(v)) startOf[n.letter] = n.start;
    const int channels = score.Voices();

    // The editor's own reading of the channel, the text as played.
    std::vector<std::uint32_t> starts(text.size() + 1);
    for (std::size_t i = 0; i <= text.size(); ++i) starts[i] = static_cast<std::uint32_t>(i);
    editor::PlayerFollower follower(std::move(starts));

    const std::string converter = (std::filesystem::path(platform::ProgramFile()).parent_path() / "../bin/pelmo").string();
    platform::ChannelReader reader = platform::StartProgramWithChannel(converter, {"--no-window", "-p", textPath});

    // The device's position over time, and the moments notes were lit.
    std::vector<std::pair<Clock::time_point, std::int64_t>> device;
    std::vector<std::pair<Clock::time_point, std::size_t>> lit;  // by the letter's byte
    std::vector<std::size_t> shown;
    for (;;) {
        const auto now = Clock::now();
        const std::int64_t size = Size(played);
        if (device.empty() || size != device.back().second) device.emplace_back(now, size);
        std::string bytes;
        const auto read = reader.ReadSome(bytes);
        for (const editor::PlayerRequest& r : follower.Add(bytes)) {
            std::vector<std::size_t> letters;
            for (const editor::UnitRange& u : r.ranges) letters.push_back(u.end - 1);
            for (std::size_t l : letters)
                if (std::find(shown.begin(), shown.end(), l) == shown.end()) lit.emplace_back(Clock::now(), l);
            shown = letters;
        }
        if (read == platform::ChannelReader::Read::Ended) break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

    std::vector<double> delays;
    for (const auto& [when, letter] : lit) {
        const auto s = startOf.find(letter);
        if (s == startOf.end()) continue;
        const std::int64_t needed = s->second * channels + 1;
        const auto reached = std::find_if(device.begin(), device.end(), [&](const auto& d) { return d.second >= needed; });
        if (reached == device.end() || reached == device.begin()) continue;
        // The driver's file grows a block of its buffer at a time: at each
        // growth the device stood at the file's size, and it moves on in
        // real time until the next.
        const auto& [before, size] = *(reached - 1);
        const double seconds = static_cast<double>(needed - size) / (channels * converter::roll::kRate);
        const auto at = std::min(reached->first, before + std::chrono::duration_cast<Clock::duration>(
                                                                 std::chrono::duration<double>(seconds)));
        delays.push_back(std::chrono::duration<double, std::milli>(when - at).count());
    }
    std::filesystem::remove_all(dir);
    if (delays.empty()) {
        std::fprintf(stderr, "light_bench: no note was lit (is %s there?)\n", converter.c_str());
        return 1;
    }
    std::printf("notes lit: %zu of %zu\n", delays.size(), startOf.size());
    std::printf("delay behind the device: median %.1f ms, 95th percentile %.1f ms, worst %.1f ms, best %.1f ms\n",
                Percentile(delays, 0.5), Percentile(delays, 0.95), Percentile(delays, 1.0), Percentile(delays, 0.0));
    return 0;
}
