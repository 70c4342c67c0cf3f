// Whole conversions through the exported entry points, on real files.
#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <thread>

#include "mml_reader.h"
#include "test_util.h"
#include "zosound0.h"

namespace {

using namespace testutil;

TEST(Job, OneVoiceTextBecomesItsWavFile)
{
    TempDir dir;
    const std::string text = "m080 t024 o4 cdefgab r t048 +c -e r o3 ab\r\n";
    WriteFile(dir / "Song.TXT", text);
    Convert(dir / "Song.TXT");
    const Bytes wav = ReadFile(dir / "song.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(LE32(wav, 4), wav.size() - 8);
    EXPECT_EQ(LE32(wav, 40), wav.size() - 44);
    EXPECT_EQ(Samples(wav), SynthesizeVoice(text));
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"Song.TXT", "song.wav"}));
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
    EXPECT_TRUE(Exists(dir / "tune.wav"));
}

TEST(Job, RunFlagAndDroppedSecondStart)
{
    TempDir dir;
    EXPECT_EQ(zorun(), 0);
    zostop();  // no job: nothing happens
    // A long text: tempo 1, length 100 gives 62.5 s (689062 samples) a note.
    WriteFile(dir / "long.txt", "m001t100" + std::string(200, 'c'));
    WriteFile(dir / "other.txt", "c");
    zow2wav((dir / "long.txt").c_str());
    EXPECT_EQ(zorun(), 1);  // exactly 1, all 32 bits
    zow2wav((dir / "other.txt").c_str());
    // Stop once the first voice is being synthesised.
    for (int i = 0; i < 10000 && !Exists(dir / "long.dat"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    zostop();
    ASSERT_TRUE(WaitForJob());
    EXPECT_FALSE(Exists(dir / "other.wav"));
    // Stopped early: a valid WAV of what was synthesised, no raw file.
    const Bytes wav = ReadFile(dir / "long.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(LE32(wav, 40), wav.size() - 44);
    EXPECT_LT(wav.size(), 200u * 689062);
    EXPECT_FALSE(Exists(dir / "long.dat"));
    // And the next start runs normally.
    Convert(dir / "other.txt");
    EXPECT_TRUE(Exists(dir / "other.wav"));
}

TEST(Job, LongPathIsCutTo255Bytes)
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
    zow2wav((text + std::string(45, 'x')).c_str());
    ASSERT_TRUE(WaitForJob());
    EXPECT_TRUE(Exists(text + ".wav"));
}

TEST(Job, InputOutputFailuresEndTheJob)
{
    TempDir dir;
    // The raw file on a full device.
    WriteFile(dir / "full.txt", "cdefgab");
    std::filesystem::create_symlink("/dev/full", dir.path() / "full.dat");
    Convert(dir / "full.txt");
    EXPECT_EQ(zorun(), 0);
    EXPECT_EQ(ReadFile(dir / "full.txt"), (Bytes{'c', 'd', 'e', 'f', 'g', 'a', 'b'}));
    EXPECT_FALSE(Exists(dir / "full.wav"));

    // A WAV file that may not be replaced: it stays as it was.
    WriteFile(dir / "w.txt", "cdefgab");
    WriteFile(dir / "w.wav", "from before");
    chmod((dir / "w.wav").c_str(), 0444);
    Convert(dir / "w.txt");
    EXPECT_EQ(ReadFile(dir / "w.wav"), (Bytes{'f', 'r', 'o', 'm', ' ', 'b', 'e', 'f', 'o', 'r', 'e'}));
    EXPECT_EQ(zorun(), 0);

    if (::geteuid() != 0) {
        // An unwritable folder (root may write anywhere).
        std::filesystem::create_directory(dir.path() / "ro");
        WriteFile(dir / "ro/t.txt", "c");
        chmod((dir / "ro").c_str(), 0555);
        Convert(dir / "ro/t.txt");
        EXPECT_EQ(zorun(), 0);
        EXPECT_EQ(ReadFile(dir / "ro/t.txt"), (Bytes{'c'}));
    }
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
