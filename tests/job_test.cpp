// Whole conversions through the exported entry points, on real files.
#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <thread>

#include "mml_reader.h"
#include "test_util.h"
#include "stereo_merge.h"
#include "tone_generator.h"
#include "voice_samples.h"
#include "wav_writer.h"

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
    TempDir dir;
    WriteFile(dir / "a.txt", "t005cdc=dc");
    std::atomic<bool> go{true};
    std::vector<std::thread> threads;
    const std::string path = dir / "a.txt";
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2500; ++i) {
                switch ((i + t) % 3) {
                case 0: zow2wav(path.c_str()); break;
                case 1: zostop(); break;
                default: EXPECT_LE(zorun(), 1); break;
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(zorun(), 0);
}

}  // namespace
