// The tone generator, the raw sample file and the mono WAV writer.
#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

#include "platform/io.h"
#include "tests/test_util.h"
#include "library/stereo_merge.h"
#include "library/tone_generator.h"
#include "library/voice_samples.h"
#include "library/wav_writer.h"

namespace {

using namespace testutil;

// Runs MakeTone calls into a fresh raw file and returns its samples.
class ToneFile : public ::testing::Test {
protected:
    void SetUp() override { pelmo::OpenRaw(dir / "t.dat"); }
    void TearDown() override { pelmo::AbandonRaw(); }
    Bytes Close()
    {
        pelmo::CloseRaw();
        return ReadFile(dir / "t.dat");
    }
    TempDir dir;
};

TEST_F(ToneFile, WorkedNoteAndRest)
{
    const float phase = pelmo::MakeTone(11025, 440, 1, 100, 1, 0.0f);
    EXPECT_FLOAT_EQ(phase, static_cast<float>(11 * 2 * M_PI * 440 / 11025));
    EXPECT_EQ(pelmo::MakeTone(11025, 440, 1, 100, 0, phase), 0.0f);
    EXPECT_EQ(Close(), (Bytes{152, 175, 195, 211, 222, 227, 225, 218, 204, 186, 164,  //
                              140, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127}));
}

TEST_F(ToneFile, ShortLengthsWriteNothing)
{
    EXPECT_EQ(pelmo::MakeTone(11025, 440, 0, 100, 1, 1.5f), 1.5f);
    EXPECT_EQ(pelmo::MakeTone(11025, 440, 0, 100, 0, 1.5f), 0.0f);
    EXPECT_EQ(pelmo::MakeTone(11025, 440, -5, 100, 1, 2.5f), 2.5f);
    EXPECT_TRUE(Close().empty());
}

TEST_F(ToneFile, RestAfterRestAndVolumeClampsAreSilentOrSame)
{
    pelmo::MakeTone(11025, 440, 10, 100, 0, 0.0f);
    pelmo::MakeTone(11025, 440, 10, 0, 1, 0.0f);
    const Bytes silent = Close();
    EXPECT_EQ(silent, Bytes(220, 127));

    pelmo::OpenRaw(dir / "a.dat");
    pelmo::MakeTone(11025, 300, 10, 200, 1, 0.3f);
    pelmo::MakeTone(11025, 300, 10, -5, 1, 0.3f);
    pelmo::CloseRaw();
    pelmo::OpenRaw(dir / "b.dat");
    pelmo::MakeTone(11025, 300, 10, 127, 1, 0.3f);
    pelmo::MakeTone(11025, 300, 10, 0, 1, 0.3f);
    pelmo::CloseRaw();
    EXPECT_EQ(ReadFile(dir / "a.dat"), ReadFile(dir / "b.dat"));
    const Bytes a = ReadFile(dir / "a.dat");
    EXPECT_EQ(*std::min_element(a.begin(), a.end()), 0);
    EXPECT_EQ(*std::max_element(a.begin(), a.end()), 254);
}

TEST_F(ToneFile, FrequencyZeroHoldsTheStartLevel)
{
    // Every sample advances the phase by exactly one turn.
    EXPECT_FLOAT_EQ(pelmo::MakeTone(11025, 0, 5, 100, 1, 1.0f), static_cast<float>(1 + 110 * M_PI));
    pelmo::MakeTone(11025, 0, 5, 100, 0, 1.0f);  // never crosses zero
    pelmo::MakeTone(11025, 0, 5, 100, 1, 0.0f);
    const Bytes s = Close();
    ASSERT_EQ(s.size(), 3u * 55);
    EXPECT_EQ(Bytes(s.begin(), s.begin() + 110), Bytes(110, 211));
    EXPECT_EQ(Bytes(s.begin() + 110, s.end()), Bytes(55, 127));
}

TEST_F(ToneFile, RestRunsToTheZeroCrossing)
{
    const float phase = pelmo::MakeTone(11025, 100, 3, 100, 1, 0.0f);
    pelmo::MakeTone(11025, 100, 100, 100, 0, phase);
    const Bytes s = Close();
    // 100 Hz: the wave crosses zero after half a period, about 55 samples.
    std::size_t firstSilent = 33;
    while (firstSilent < s.size() && s[firstSilent] != 127) ++firstSilent;
    EXPECT_GT(firstSilent, 33u + 10);
    EXPECT_LT(firstSilent, 33u + 56);
    for (std::size_t i = firstSilent; i < s.size(); ++i) ASSERT_EQ(s[i], 127) << i;
}

TEST_F(ToneFile, BlocksJoinWithoutSeams)
{
    // 102400 samples at rate 1000 and 102400 ms; a rate with an exact count.
    const float p1 = pelmo::MakeTone(1000, 7, 102400, 90, 1, 0.25f);
    const float p2 = pelmo::MakeTone(1000, 7, 102401, 90, 1, p1);
    const Bytes blocks = Close();
    ASSERT_EQ(blocks.size(), 102400u + 102401u);

    // The same tones computed in one run.
    pelmo::ToneWave one(1000, 7, 90, true, 0.25f);
    Bytes expected(102400);
    one.Fill(expected.data(), 102400);
    pelmo::ToneWave two(1000, 7, 90, true, static_cast<float>(one.Phase()));
    Bytes rest(102401);
    two.Fill(rest.data(), 102401);
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(blocks, expected);
    // And the phase handed on is the one-run phase.
    EXPECT_EQ(p1, static_cast<float>(one.Phase()));
    EXPECT_EQ(p2, static_cast<float>(two.Phase()));
}

TEST_F(ToneFile, VoiceEndsAtTheDataLimit)
{
    {
        const pelmo::DataByteLimitGuard limit(1000);
        pelmo::MakeTone(11025, 440, 60, 100, 1, 0.0f);  // 662 samples
        EXPECT_FALSE(pelmo::RawFileFull());
        pelmo::MakeTone(11025, 440, 60, 100, 1, 0.0f);
        EXPECT_TRUE(pelmo::RawFileFull());
    }
    EXPECT_EQ(Close().size(), 1000u);
}

TEST(RawToWav, HeaderAndData)
{
    TempDir dir;
    const Bytes raw = [] {
        Bytes b(1000);
        for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 7);
        return b;
    }();
    WriteFile(dir / "x.dat", raw);
    pelmo::RawToWav(dir / "x.dat", 11025, 8, 1);
    const Bytes wav = ReadFile(dir / "x.wav");
    ASSERT_EQ(wav.size(), 1044u);
    const Bytes head(wav.begin(), wav.begin() + 44);
    const Bytes expected = {'R', 'I', 'F', 'F', 0x0C, 0x04, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                            0x10, 0, 0, 0, 1, 0, 1, 0, 0x11, 0x2B, 0, 0, 0x11, 0x2B, 0, 0, 1, 0, 8, 0,
                            'd', 'a', 't', 'a', 0xE8, 0x03, 0, 0};
    EXPECT_EQ(head, expected);
    EXPECT_EQ(Samples(wav), raw);
    EXPECT_EQ(ReadFile(dir / "x.dat"), raw);  // left in place

    WriteFile(dir / "empty", "");
    pelmo::RawToWav(dir / "empty", 11025, 8, 1);  // no extension: ".wav" appended
    const Bytes empty = ReadFile(dir / "empty.wav");
    ASSERT_EQ(empty.size(), 44u);
    EXPECT_EQ(LE32(empty, 4), 36u);
    EXPECT_EQ(LE32(empty, 40), 0u);

    WriteFile(dir / "odd.dat", "abc");
    WriteFile(dir / "odd.wav", std::string(5000, 'z'));  // replaced
    pelmo::RawToWav(dir / "odd.dat", 11025, 8, 1);
    EXPECT_EQ(ReadFile(dir / "odd.wav").size(), 47u);  // no pad byte
}

TEST(RawToWav, RefusalsWriteNothing)
{
    TempDir dir;
    for (const char* name : {"a.wav", "b.WAV", "c.wAv"}) {
        WriteFile(dir / name, "raw");
        pelmo::RawToWav(dir / name, 11025, 8, 1);
        EXPECT_EQ(ReadFile(dir / name), (Bytes{'r', 'a', 'w'}));
    }
    pelmo::RawToWav(dir / "missing.dat", 11025, 8, 1);
    EXPECT_FALSE(Exists(dir / "missing.wav"));
}

TEST(RawToWav, FailedWriteLeavesTheOldFile)
{
    TempDir dir;
    WriteFile(dir / "x.dat", std::string(300000, 'a'));
    WriteFile(dir / "x.wav", "from before");
    chmod((dir / "x.wav").c_str(), 0444);  // a read-only file is not replaced
    EXPECT_THROW(pelmo::RawToWav(dir / "x.dat", 11025, 8, 1), platform::EInOutError);
    EXPECT_EQ(ReadFile(dir / "x.wav"), (Bytes{'f', 'r', 'o', 'm', ' ', 'b', 'e', 'f', 'o', 'r', 'e'}));
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"x.dat", "x.wav"}));
    EXPECT_EQ(ReadFile(dir / "x.dat").size(), 300000u);
}

}  // namespace
