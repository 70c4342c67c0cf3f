// Whole conversions through the exported entry points, on real files.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "mml/mml_reader.h"
#include "tests/test_util.h"
#include "library/stereo_merge.h"
#include "library/tone_generator.h"
#include "library/voice_samples.h"
#include "library/wav_writer.h"

// Freed blocks kept for a look after a test: while keeping is on, a small
// block given back is filled with a pattern and kept instead of freed, so a
// write through a pointer to it still shows when the test looks.  The
// sanitizers keep their own watch and allocator, so they go without.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PELMO_KEEP_FREED_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PELMO_KEEP_FREED_BLOCKS 0
#endif
#endif
#ifndef PELMO_KEEP_FREED_BLOCKS
#define PELMO_KEEP_FREED_BLOCKS 1
#endif

namespace freedblocks {

constexpr std::size_t kLargest = 256;  // larger blocks are freed: a worker is far smaller
constexpr std::size_t kSlots = 1 << 18;
constexpr unsigned char kPattern = 0xA5;
std::atomic<bool> keeping{false};
std::atomic<std::size_t> claimed{0};
std::atomic<void*> slots[kSlots];

void Keep(bool on)
{
    keeping.store(on);
}

// True when p is kept rather than freed.
bool Withhold(void* p)
{
    if (!PELMO_KEEP_FREED_BLOCKS || !p || !keeping.load()) return false;
    const std::size_t size = malloc_usable_size(p);
    if (size > kLargest) return false;
    std::memset(p, kPattern, size);
    const std::size_t slot = claimed.fetch_add(1);
    if (slot >= kSlots) return false;
    slots[slot].store(p);
    return true;
}

std::size_t Kept()
{
    return std::min(claimed.load(), kSlots);
}

// How many kept blocks no longer hold the pattern throughout.
std::size_t WrittenAfterFree()
{
    std::size_t written = 0;
    for (std::size_t i = 0; i < Kept(); ++i) {
        const auto* p = static_cast<const unsigned char*>(slots[i].load());
        if (!p) continue;
        const std::size_t size = malloc_usable_size(const_cast<unsigned char*>(p));
        for (std::size_t b = 0; b < size; ++b) {
            if (p[b] != kPattern) {
                ++written;
                break;
            }
        }
    }
    return written;
}

void Release()
{
    for (std::size_t i = 0; i < Kept(); ++i) std::free(slots[i].exchange(nullptr));
    claimed.store(0);
}

}  // namespace freedblocks

#if PELMO_KEEP_FREED_BLOCKS
void* operator new(std::size_t size)
{
    for (;;) {
        if (void* p = std::malloc(size ? size : 1)) return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void operator delete(void* p) noexcept
{
    if (!freedblocks::Withhold(p)) std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    if (!freedblocks::Withhold(p)) std::free(p);
}
#endif

namespace {

using namespace testutil;

TEST(Job, OneVoiceTextBecomesItsWavFile)
{
    TempDir dir;
    const std::string text = "m080 t024 o4 cdefgab r t048 +c -e r o3 ab\r\n";
    WriteFile(dir / "Song.TXT", text);
    Convert(dir / "Song.TXT");
    const Bytes wav = ReadFile(dir / "Song.wav");
    EXPECT_TRUE(HeaderStatesTrueSize(wav));
    EXPECT_EQ(Samples(wav), SynthesizeVoice(text));
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"Song.TXT", "Song.wav"}));
}

TEST(Job, EmptyTextGivesAnEmptyWav)
{
    TempDir dir;
    WriteFile(dir / "e.txt", "123 456, ;:?! \r\n");
    Convert(dir / "e.txt");
    EXPECT_EQ(ReadFile(dir / "e.wav").size(), 44u);
    WriteFile(dir / "z.txt", "\x1a" "cde");
    Convert(dir / "z.txt");
    EXPECT_EQ(ReadFile(dir / "z.wav").size(), 44u);
}

TEST(Job, RefusedTextsTouchNothing)
{
    TempDir dir;
    for (const char* name : {"song.DAT", "Song.Wav", "x.dat"}) {
        WriteFile(dir / name, "cde");
        Convert(dir / name);
        EXPECT_EQ(ReadFile(dir / name), (Bytes{'c', 'd', 'e'})) << name;
    }
    Convert(dir / "missing.txt");
    mkdir((dir / "folder.txt").c_str(), 0755);
    Convert(dir / "folder.txt");
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"Song.Wav", "folder.txt", "song.DAT", "x.dat"}));
    EXPECT_EQ(zorun(), 0);
}

TEST(Job, NameWithoutExtension)
{
    TempDir dir;
    WriteFile(dir / "Tune", "c");
    Convert(dir / "Tune");
    EXPECT_TRUE(Exists(dir / "Tune.wav"));
}

// A long text: tempo 1, length 100 gives 62.5 s (689062 samples) a note.
const std::string kLongText = "m001t100" + std::string(200, 'c');

// Starts a job on a long text and stops it once its first voice is being
// synthesised.
void StopLongJob(const TempDir& dir)
{
    WriteFile(dir / "long.txt", kLongText);
    ASSERT_TRUE(WaitForJob());
    zow2wav((dir / "long.txt").c_str());
    EXPECT_TRUE(WaitForFile(dir / "long.dat"));
    zostop();
    ASSERT_TRUE(WaitForJob());
}

TEST(Job, RunFlag)
{
    TempDir dir;
    EXPECT_EQ(zorun(), 0);
    zostop();  // no job: nothing happens
    EXPECT_EQ(zorun(), 0);
    WriteFile(dir / "long.txt", kLongText);
    zow2wav((dir / "long.txt").c_str());
    EXPECT_EQ(zorun(), 1);  // exactly 1, all 32 bits
    zostop();
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(zorun(), 0);
}

TEST(Job, SecondStartWhileRunningIsDropped)
{
    TempDir dir;
    WriteFile(dir / "long.txt", kLongText);
    WriteFile(dir / "other.txt", "c");
    zow2wav((dir / "long.txt").c_str());
    zow2wav((dir / "other.txt").c_str());
    EXPECT_TRUE(WaitForFile(dir / "long.dat"));
    zostop();
    ASSERT_TRUE(WaitForJob());
    EXPECT_FALSE(Exists(dir / "other.wav"));
}

TEST(Job, StopLeavesTheWavAsItWas)
{
    // One and two long voices, stopped at moments spread over the first
    // voice, its wrapping and the second voice: the WAV file from before
    // stays byte for byte, or stays absent, and nothing the job made is left.
    const std::string longVoice = "t100" + std::string(200, 'c');
    struct Case {
        const char* what;
        std::string text;
        bool old;  // a WAV file from before lies there
    } cases[] = {
        {"one voice over a WAV", "m001" + longVoice, true},
        {"one voice, no WAV before", "m001" + longVoice, false},
        {"two voices over a WAV", "m001" + longVoice + "=" + longVoice, true},
        {"two voices, the second long", "m100t100cc=m001" + longVoice, true},
    };
    const Bytes before = {'R', 'I', 'F', 'F', 0, 1, 2};
    for (const auto& c : cases) {
        for (int ms : {0, 150, 400, 800}) {
            TempDir dir;
            WriteFile(dir / "s.txt", c.text);
            if (c.old) WriteFile(dir / "s.wav", before);
            ASSERT_TRUE(WaitForJob());
            zow2wav((dir / "s.txt").c_str());
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            zostop();
            const auto stopped = std::chrono::steady_clock::now();
            ASSERT_TRUE(WaitForJob());
            EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(2)) << c.what << ", " << ms;
            std::vector<std::string> expected = {"s.txt"};
            if (c.old) {
                expected.push_back("s.wav");
                EXPECT_EQ(ReadFile(dir / "s.wav"), before) << c.what << ", stopped at " << ms << " ms";
            }
            EXPECT_EQ(dir.Files(), expected) << c.what << ", stopped at " << ms << " ms";
        }
    }
}

TEST(Job, StartAfterAStopRunsNormally)
{
    TempDir dir;
    StopLongJob(dir);
    WriteFile(dir / "other.txt", "c");
    Convert(dir / "other.txt");
    EXPECT_EQ(Samples(ReadFile(dir / "other.wav")), SynthesizeVoice("c"));
}

TEST(Job, PathsLongerThan255BytesAreRefused)
{
    TempDir dir;
    std::string folder = dir.path().string();
    while (folder.size() < 200) {
        folder += "/dddddddddddddddddddd";
        mkdir(folder.c_str(), 0755);
    }
    std::string text = folder + "/";
    text += std::string(255 - text.size(), 'n');  // exactly 255 bytes
    ASSERT_EQ(text.size(), 255u);
    WriteFile(text, "c");
    // 300 bytes whose first 255 name a text: nothing is made of it.
    zow2wav((text + std::string(45, 'x')).c_str());
    EXPECT_EQ(zorun(), 0);
    ASSERT_TRUE(WaitForJob());
    EXPECT_FALSE(Exists(text + ".wav"));
    // 255 bytes are taken.
    zow2wav(text.c_str());
    ASSERT_TRUE(WaitForJob());
    EXPECT_TRUE(Exists(text + ".wav"));
}

TEST(Job, ConcurrentCallersNeverReachAFreedWorker)
{
    // A worker frees itself when its job ends; a zostop that still reached
    // it would write into freed memory.  Here, small blocks given back while
    // the callers run are kept, filled with a pattern, so that such a write
    // shows in them (under the sanitizers, they see it themselves).
    TempDir dir;
    WriteFile(dir / "a.txt", "t005cdc=dc");
    std::vector<std::thread> threads;
    const std::string path = dir / "a.txt";
    freedblocks::Keep(true);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2500; ++i) {
                switch ((i + t) % 3) {
                case 0: zow2wav(path.c_str()); break;
                case 1: zostop(); break;
                default: static_cast<void>(zorun()); break;
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    ASSERT_TRUE(WaitForJob());
    // A stop once the job has ended, when its worker is gone or going; and
    // once a further job has started and ended, that worker has long been
    // freed.
    zostop();
    zow2wav(path.c_str());
    zostop();
    ASSERT_TRUE(WaitForJob());
    zostop();
    freedblocks::Keep(false);
    EXPECT_EQ(freedblocks::WrittenAfterFree(), 0u) << "of " << freedblocks::Kept() << " freed blocks kept";
    freedblocks::Release();
    EXPECT_EQ(zorun(), 0);

    // Every job was whole or stopped: no working file is left, and a.wav,
    // if a job got to write it, is what the text gives alone.
    TempDir alone;
    WriteFile(alone / "a.txt", "t005cdc=dc");
    Convert(alone / "a.txt");
    const std::vector<std::string> files = dir.Files();
    if (files.size() == 2) {
        EXPECT_EQ(files, (std::vector<std::string>{"a.txt", "a.wav"}));
        EXPECT_EQ(ReadFile(dir / "a.wav"), ReadFile(alone / "a.wav"));
    } else {
        EXPECT_EQ(files, std::vector<std::string>{"a.txt"});
    }
}

}  // namespace
