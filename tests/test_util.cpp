/*
 * Gives tests scratch folders, a lowered file-size limit, bounded waits and a second way to get a
 * voice's samples. TempDir and FileSizeLimit do their work in the constructor and undo it in the
 * destructor, so a test's scope decides how long they last. Convert runs one job between two
 * waits, after which its WAV file can be read back and taken apart with LE16, LE32 and Samples.
 * SynthesizeVoice goes from text through ReadVoices to a ToneRun without writing a file.
 */
#include "tests/test_util.h"

#include "formats/byte_order.h"
#include "mml/mml_reader.h"
#include "library/stereo_merge.h"
#include "library/tone_generator.h"
#include "library/voice_samples.h"
#include "library/wav_writer.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <unistd.h>

namespace testutil {

namespace fs = std::filesystem;

TempDir::TempDir()
{
    static std::atomic<int> counter{0};
    // The process id keeps test programs running side by side apart, the counter the folders
    // within one program. A folder left behind under a reused id is emptied first.
    path_ = fs::temp_directory_path() /
            ("pelmo-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directories(path_);
}

TempDir::~TempDir()
{
    std::error_code ec;
    // A test may have taken away its own rights to the folder; without them its entries could not
    // be removed. The error codes keep the destructor from throwing.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

std::vector<std::string> TempDir::Files() const
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

FileSizeLimit::FileSizeLimit(std::uint64_t bytes)
{
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    soft_ = old.rlim_cur;
    hard_ = old.rlim_max;
    // Ignored before the limit drops, since by default this signal ends the process instead of
    // letting the write fail.
    handler_ = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered: an unprivileged process could not raise the hard one again.
    rlimit lower{static_cast<rlim_t>(bytes), old.rlim_max};
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &lower), 0);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit old{static_cast<rlim_t>(soft_), static_cast<rlim_t>(hard_)};
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, handler_);
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

bool Exists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

bool WaitForFile(const std::string& path, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!Exists(path)) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void CopyConverter(const std::string& converterFile, const std::string& libraryFile, const std::string& folder)
{
    namespace fs = std::filesystem;
    // The names are appended as they are, so folder must end in a separator.
    fs::copy_file(converterFile, folder + "pelmo");
    fs::copy_file(libraryFile, folder + "libpelmo.so.1");
    for (const char* module : {"pelmo_sound.so", "pelmo_window.so"}) {
        const fs::path built = fs::path(converterFile).parent_path() / module;
        // A module that was not built beside the converter is left out.
        if (fs::exists(built)) fs::copy_file(built, folder + module);
    }
}

bool WaitForJob(std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (zorun() != 0) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void Convert(const std::string& textPath)
{
    // A failed assertion here returns from Convert only; the calling test goes on.
    ASSERT_TRUE(WaitForJob());
    zow2wav(textPath.c_str());
    ASSERT_TRUE(WaitForJob()) << "the job did not end";
}

std::uint32_t LE32(const Bytes& b, std::size_t at)
{
    return formats::bytes::GetLE32(b.data() + at);
}

std::uint16_t LE16(const Bytes& b, std::size_t at)
{
    // Two bytes make at most 16 bits.
    return static_cast<std::uint16_t>(formats::bytes::GetLE16(b.data() + at));
}

::testing::AssertionResult HeaderStatesTrueSize(const Bytes& wav)
{
    const std::string error = WavSizeError(wav);
    if (error.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << error;
}

Bytes Samples(const Bytes& wav)
{
    return wav.size() < 44 ? Bytes{} : Bytes(wav.begin() + 44, wav.end());
}

float ToneRun::Add(std::int32_t rate, std::int32_t frequency, std::int32_t lengthMs, std::int32_t volume, bool isNote,
                   float phase)
{
    // Made in the library's blocks, so that the joins between them count.
    constexpr std::int64_t kBlock = 102400;
    // The room passed is what the earlier tones left: with room_ 100 and 30 samples held, 70.
    pelmo::ToneSamples tone(rate, frequency, lengthMs, volume, isNote, phase,
                            room_ - static_cast<std::int64_t>(samples_.size()));
    if (tone.Cut()) full_ = true;
    while (tone.Left() > 0) {
        // With 250000 samples left the runs are 102400, 102400 and 45200.
        const auto run = static_cast<std::int32_t>(std::min(tone.Left(), kBlock));
        const std::size_t at = samples_.size();
        samples_.resize(at + static_cast<std::size_t>(run));
        // The address is taken after the resize, which may move the samples.
        tone.Make(samples_.data() + at, run);
    }
    return tone.NextPhase();
}

Bytes SynthesizeVoice(const std::string& text, bool secondVoice)
{
    pelmo::MemorySource src(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    ToneRun voice;
    float phase = 0;
    pelmo::ReadVoices(src, [&](int v, const pelmo::Tone& t) {
        // Tones of the other voice are dropped and leave phase untouched.
        if (v == (secondVoice ? 1 : 0)) phase = voice.Add(11025, t.frequency, t.lengthMs, t.volume, t.isNote, phase);
    });
    return voice.Samples();
}

}  // namespace testutil
