// The tone generator, a voice's tones and the mono WAV writer.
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

// Tones made one after the other into one voice; Close gives its samples.
class Tones : public ::testing::Test {
protected:
    // Returns the phase the tone ends on. Passing it to the next call continues the wave, and
    // passing 0 starts a new one.
    float Tone(std::int32_t rate, std::int32_t frequency, std::int32_t lengthMs, std::int32_t volume, bool isNote,
               float phase)
    {
        return run.Add(rate, frequency, lengthMs, volume, isNote, phase);
    }
    Bytes Close() const { return run.Samples(); }
    ToneRun run;
};

// 1 ms at 11025 Hz is 11.025 samples, so 11 are written. The phase advances before each sample is
// taken: the first is 127 + 100 * sin(0.2508), about 151.8, stored as 152.
TEST_F(Tones, WorkedNoteAndRest)
{
    const float phase = Tone(11025, 440, 1, 100, true, 0.0f);
    EXPECT_FLOAT_EQ(phase, static_cast<float>(11 * 2 * M_PI * 440 / 11025));
    EXPECT_EQ(Tone(11025, 440, 1, 100, false, phase), 0.0f);
    // The rest carries the note's wave on: its first sample, at phase 3.009, is still above the
    // middle and gives 140. The next step passes pi, so everything from there is 127, and the rest
    // hands on phase 0.
    EXPECT_EQ(Close(), (Bytes{152, 175, 195, 211, 222, 227, 225, 218, 204, 186, 164,  //
                              140, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127}));
}

TEST_F(Tones, ShortLengthsWriteNothing)
{
    // With no samples to write, a note hands its phase back unchanged, while a rest still resets
    // it to 0.
    EXPECT_EQ(Tone(11025, 440, 0, 100, true, 1.5f), 1.5f);
    EXPECT_EQ(Tone(11025, 440, 0, 100, false, 1.5f), 0.0f);
    EXPECT_EQ(Tone(11025, 440, -5, 100, true, 2.5f), 2.5f);
    EXPECT_TRUE(Close().empty());
}

TEST_F(Tones, RestAfterRestAndVolumeClampsAreSilentOrSame)
{
    Tone(11025, 440, 10, 100, false, 0.0f);
    Tone(11025, 440, 10, 0, true, 0.0f);
    const Bytes silent = Close();
    // Each 10 ms tone is 110 samples (110.25 cut down). A rest starting at phase 0 has no wave to
    // finish, so it is silent from its first sample.
    EXPECT_EQ(silent, Bytes(220, 127));

    ToneRun clamped, edges;
    // Volumes are held to 0..127, so 200 must sound as 127 and -5 as 0. Around the middle of 127
    // the loudest tone then spans 0 to 254 and cannot wrap round a byte.
    clamped.Add(11025, 300, 10, 200, true, 0.3f);
    clamped.Add(11025, 300, 10, -5, true, 0.3f);
    edges.Add(11025, 300, 10, 127, true, 0.3f);
    edges.Add(11025, 300, 10, 0, true, 0.3f);
    EXPECT_EQ(clamped.Samples(), edges.Samples());
    const Bytes& a = clamped.Samples();
    EXPECT_EQ(*std::min_element(a.begin(), a.end()), 0);
    EXPECT_EQ(*std::max_element(a.begin(), a.end()), 254);
}

TEST_F(Tones, FrequencyZeroHoldsTheStartLevel)
{
    // Every sample advances the phase by exactly one turn.
    EXPECT_FLOAT_EQ(Tone(11025, 0, 5, 100, true, 1.0f), static_cast<float>(1 + 110 * M_PI));
    Tone(11025, 0, 5, 100, false, 1.0f);  // never crosses zero
    Tone(11025, 0, 5, 100, true, 0.0f);
    const Bytes s = Close();
    ASSERT_EQ(s.size(), 3u * 55);
    // The note and the rest after it, 55 samples each, both stay at 127 + 100 * sin(1), about 211.
    // The last note starts at phase 0, where the sine is 0, and so stays at 127.
    EXPECT_EQ(Bytes(s.begin(), s.begin() + 110), Bytes(110, 211));
    EXPECT_EQ(Bytes(s.begin() + 110, s.end()), Bytes(55, 127));
}

TEST_F(Tones, RestRunsToTheZeroCrossing)
{
    // 3 ms gives 33 samples, so the search for silence below starts at index 33, the rest's first
    // sample. The crossing is due about 22 samples later, well inside the bounds.
    const float phase = Tone(11025, 100, 3, 100, true, 0.0f);
    Tone(11025, 100, 100, 100, false, phase);
    const Bytes s = Close();
    // 100 Hz: the wave crosses zero after half a period, about 55 samples.
    std::size_t firstSilent = 33;
    while (firstSilent < s.size() && s[firstSilent] != 127) ++firstSilent;
    EXPECT_GT(firstSilent, 33u + 10);
    EXPECT_LT(firstSilent, 33u + 56);
    for (std::size_t i = firstSilent; i < s.size(); ++i) ASSERT_EQ(s[i], 127) << i;
}

TEST_F(Tones, BlocksJoinWithoutSeams)
{
    // 102400 samples at rate 1000 and 102400 ms; a rate with an exact count.
    const float p1 = Tone(1000, 7, 102400, 90, true, 0.25f);
    // One sample longer than the first tone, and started from its phase, so a break inside either
    // tone or between the two would show in the comparison.
    const float p2 = Tone(1000, 7, 102401, 90, true, p1);
    const Bytes blocks = Close();
    ASSERT_EQ(blocks.size(), 102400u + 102401u);

    // The same tones computed in one run.
    pelmo::ToneWave one(1000, 7, 90, true, 0.25f);
    Bytes expected(102400);
    one.Fill(expected.data(), 102400);
    // Narrowed to float because that is how Tone hands the phase on. Starting from the unrounded
    // value could shift samples that lie close to a rounding edge.
    pelmo::ToneWave two(1000, 7, 90, true, static_cast<float>(one.Phase()));
    Bytes rest(102401);
    two.Fill(rest.data(), 102401);
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(blocks, expected);
    // And the phase handed on is the one-run phase.
    EXPECT_EQ(p1, static_cast<float>(one.Phase()));
    EXPECT_EQ(p2, static_cast<float>(two.Phase()));
}

TEST(VoiceSamples, EndsAtTheDataLimit)
{
    // A tone is cut where the voice reaches the limit.
    const pelmo::ToneSamples whole(11025, 440, 60, 100, true, 0.0f, 1000);  // 662 samples
    EXPECT_FALSE(whole.Cut());
    EXPECT_EQ(whole.Left(), 662);
    // The last argument is the room left in the voice. With 662 of 1000 samples used, 338 remain,
    // so a second tone of 662 is shortened to 338.
    const pelmo::ToneSamples cut(11025, 440, 60, 100, true, 0.0f, 1000 - 662);
    EXPECT_TRUE(cut.Cut());
    EXPECT_EQ(cut.Left(), 338);
    // And the voice ends with it.
    const std::string text = "cdefgab";
    pelmo::MemorySource source(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    pelmo::VoiceSamples voice(source, 50, false, {}, 1000);
    // Larger than the limit of 1000, so that Make stops because the voice is full and not because
    // the buffer is.
    Bytes samples(10000);
    EXPECT_EQ(voice.Make(samples.data(), samples.size()), 1000u);
    EXPECT_TRUE(voice.Full());
    EXPECT_TRUE(voice.Ended());
}

TEST(RawToWav, HeaderAndData)
{
    TempDir dir;
    const Bytes raw = [] {
        Bytes b(1000);
        // The product wraps at 256 (i = 37 gives 259, stored as 3). As 7 is odd, every byte value
        // occurs, so a value altered in copying would be noticed.
        for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 7);
        return b;
    }();
    WriteFile(dir / "x.dat", raw);
    pelmo::RawToWav(dir / "x.dat", 11025, 8, 1);
    const Bytes wav = ReadFile(dir / "x.wav");
    ASSERT_EQ(wav.size(), 1044u);
    const Bytes head(wav.begin(), wav.begin() + 44);
    // Little-endian fields: the RIFF size 0x040C is 1036, the 1000 data bytes plus 36 header bytes
    // after the size field. 0x2B11 is 11025, standing for both the sample rate and the bytes per
    // second, which agree for 8-bit mono.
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
    // Longer than the new file, so old bytes left at the end would show in the size: 44 + 3 = 47.
    WriteFile(dir / "odd.wav", std::string(5000, 'z'));  // replaced
    pelmo::RawToWav(dir / "odd.dat", 11025, 8, 1);
    EXPECT_EQ(ReadFile(dir / "odd.wav").size(), 47u);  // no pad byte
}

TEST(RawToWav, RefusalsWriteNothing)
{
    TempDir dir;
    // The extension counts in any mix of case. Such an input is left as it is, and the call
    // returns without throwing.
    for (const char* name : {"a.wav", "b.WAV", "c.wAv"}) {
        WriteFile(dir / name, "raw");
        pelmo::RawToWav(dir / name, 11025, 8, 1);
        EXPECT_EQ(ReadFile(dir / name), (Bytes{'r', 'a', 'w'}));
    }
    // A missing input is passed over without an exception, unlike the failed write in the next
    // test.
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
    // The exact list also proves that no temporary file stays behind after the failure.
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"x.dat", "x.wav"}));
    EXPECT_EQ(ReadFile(dir / "x.dat").size(), 300000u);
}

}  // namespace
