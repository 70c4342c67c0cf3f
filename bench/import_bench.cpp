// Times `pelmo --import` of a MIDI file of NOTES notes (10 000 by default)
// into a text, the whole process as a user meets it, as the median of 20
// runs, and its peak memory against a file ten times as long.  The file has
// a melody in chords, a bass, drums and a tempo change every bar.  The
// converter is the one beside this program: ../bin/pelmo.
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the lowest count bytes of value, highest byte first, as MIDI files store numbers; higher
// bits are dropped. Put(file, 480, 2) appends 0x01 0xE0.
void Put(Bytes& out, std::uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Appends v as a MIDI variable-length number: seven bits a byte, highest group first, the top bit
// set on every byte but the last. 470 becomes 0x83 0x56, and 0 still gives one byte.
void PutVarLen(Bytes& out, std::uint32_t v)
{
    Bytes b{static_cast<std::uint8_t>(v & 0x7F)};
    while ((v >>= 7) != 0) b.insert(b.begin(), static_cast<std::uint8_t>(0x80 | (v & 0x7F)));
    out.insert(out.end(), b.begin(), b.end());
}

// The length field counts the body alone, so a track must be complete before it is wrapped.
Bytes Chunk(const Bytes& body)
{
    Bytes c{'M', 'T', 'r', 'k'};
    Put(c, static_cast<std::uint32_t>(body.size()), 4);
    c.insert(c.end(), body.begin(), body.end());
    return c;
}

// notes in all: three quarters of them a melody of three-note chords on
// channel 1, the rest half bass (channel 2), half drums (channel 10).
Bytes MakeFile(int notes)
{
    // Rounds down: 10000 notes give 2500 chords (7500 melody notes) and 1250 notes each of bass
    // and drums; a count that is no multiple of 8 yields slightly fewer notes than asked.
    const int chords = notes / 4;
    Bytes tempo, melody, bass, drums;
    for (int bar = 0; bar < chords / 4 + 1; ++bar) {
        PutVarLen(tempo, bar == 0 ? 0 : 4 * 480);
        tempo.insert(tempo.end(), {0xFF, 0x51, 3});
        // Microseconds per quarter note, cycling from 400000 to 480000, which is 150 down to 125
        // beats a minute.
        Put(tempo, 400000 + 20000 * (bar % 5), 3);
    }
    for (int i = 0; i < chords; ++i) {
        // Stays within 60 to 95, so even the chord's lowest note, key - 7, is a valid MIDI key.
        const int key = 60 + (i * 7) % 36;
        for (int k : {key, key - 4, key - 7}) {
            PutVarLen(melody, 0);
            melody.insert(melody.end(), {0x90, static_cast<std::uint8_t>(k), 90});
        }
        for (int j = 0; j < 3; ++j) {
            // Times are deltas from the previous event: the first note-off carries the chord's
            // whole length and the other two fall at the same moment.
            PutVarLen(melody, j == 0 ? 470 : 0);
            melody.insert(melody.end(), {0x80, static_cast<std::uint8_t>(j == 0 ? key : j == 1 ? key - 4 : key - 7), 0});
        }
        // Completes the 480 ticks of a quarter note (470 + 10), which lets the next chord begin
        // with a delta of 0.
        PutVarLen(melody, 10);
        melody.insert(melody.end(), {0xB0, 7, 100});
    }
    // Half as many notes, each twice as long as a chord's step, keep these tracks level with the
    // melody.
    for (int i = 0; i < chords / 2; ++i) {
        PutVarLen(bass, 0);
        bass.insert(bass.end(), {0x91, static_cast<std::uint8_t>(36 + i % 12), 80});
        PutVarLen(bass, 960);
        bass.insert(bass.end(), {0x81, static_cast<std::uint8_t>(36 + i % 12), 0});
        PutVarLen(drums, 0);
        drums.insert(drums.end(), {0x99, 36, 100});
        PutVarLen(drums, 960);
        drums.insert(drums.end(), {0x89, 36, 0});
    }
    // Format 1 with four tracks; the count must match the loop below. The ticks per quarter note
    // follow as the last header field.
    Bytes file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 4};
    Put(file, 480, 2);
    for (Bytes* t : {&tempo, &melody, &bass, &drums}) {
        // The end-of-track event goes in before Chunk measures the body, so the length includes
        // it.
        t->insert(t->end(), {0, 0xFF, 0x2F, 0});
        const Bytes c = Chunk(*t);
        file.insert(file.end(), c.begin(), c.end());
    }
    return file;
}

struct Run {
    double seconds;
    long peakKb;
};

// Runs one import to its end and times it by the wall clock, process start and exit included. Any
// failure ends the benchmark, so no failed run enters the figures.
Run Import(const std::string& pelmo, const std::string& mid, const std::string& txt)
{
    const char* argv[] = {pelmo.c_str(), "--import", "-o", txt.c_str(), mid.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    // Reports the usage of this child alone, so one run's peak memory doesn't carry over into the
    // next.
    wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "pelmo --import failed\n");
        std::exit(1);
    }
    return {seconds, usage.ru_maxrss};
}

}  // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    const int notes = argc > 1 ? std::atoi(argv[1]) : 10000;
    const std::string pelmo = (fs::path(argv[0]).parent_path() / ".." / "bin" / "pelmo").string();
    const fs::path dir = fs::temp_directory_path() / ("pelmo-import-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    auto write = [&](const std::string& name, int n) {
        const Bytes file = MakeFile(n);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // an import reads it.
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
        return file.size();
    };
    const std::size_t small = write("small.mid", notes);
    const std::size_t large = write("large.mid", notes * 10);
    std::vector<double> times;
    long peak = 0;
    for (int i = 0; i < 20; ++i) {
        const Run r = Import(pelmo, (dir / "small.mid").string(), (dir / "small.txt").string());
        times.push_back(r.seconds);
        peak = std::max(peak, r.peakKb);
    }
    std::sort(times.begin(), times.end());
    const Run big = Import(pelmo, (dir / "large.mid").string(), (dir / "large.txt").string());
    // With 20 sorted times, index 10 is the upper of the two middle values.
    std::printf("import of %d notes (%zu bytes): median %.1f ms whole process (fastest %.1f), peak %ld KB\n", notes,
                small, times[times.size() / 2] * 1e3, times.front() * 1e3, peak);
    std::printf("import of %d notes (%zu bytes): %.1f ms, peak %ld KB (%.2f times the smaller file's)\n", notes * 10,
                large, big.seconds * 1e3, big.peakKb, static_cast<double>(big.peakKb) / peak);
    fs::remove_all(dir);
    return 0;
}
