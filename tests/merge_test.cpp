// Two-voice texts and the stereo merge.
#include <gtest/gtest.h>

#include "mml/mml_reader.h"
#include "platform/paths.h"
#include "tests/test_util.h"
#include "library/stereo_merge.h"
#include "library/tone_generator.h"
#include "library/voice_samples.h"
#include "library/wav_writer.h"

namespace {

using namespace testutil;

// Interleaves two mono voices, filling the shorter with silence.
Bytes Interleave(const Bytes& left, const Bytes& right, std::uint8_t fill = 127)
{
    const std::size_t n = std::max(left.size(), right.size());
    // Both channels start out as the fill value, so whatever the shorter voice doesn't overwrite
    // reads as silence: left {1, 2, 3} and right {4} give 1, 4, 2, 127, 3, 127.
    Bytes out(2 * n, fill);
    for (std::size_t i = 0; i < left.size(); ++i) out[2 * i] = left[i];
    for (std::size_t i = 0; i < right.size(); ++i) out[2 * i + 1] = right[i];
    return out;
}

// Builds a one-channel WAV at 11025 Hz with a 44-byte header. The RIFF and data sizes stay zero,
// so the sizes the merge tests expect can only come from the real length of the bytes, not from
// these fields.
Bytes MonoWav(const Bytes& data, std::uint16_t bits = 8)
{
    Bytes h = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
               0x11, 0x2B, 0, 0, 0x11, 0x2B, 0, 0, 1, 0, static_cast<std::uint8_t>(bits), 0,
               'd', 'a', 't', 'a', 0, 0, 0, 0};
    // Two-byte samples double the byte rate to 22050 (0x5622, low byte first) and make the block 2
    // bytes. Any other width keeps the 8-bit values, even 12 or 24.
    if (bits == 16) {
        h[28] = 0x22, h[29] = 0x56, h[32] = 2;
    }
    h.reserve(h.size() + data.size());
    h.insert(h.end(), data.begin(), data.end());
    return h;
}

TEST(TwoVoices, TextsThroughTheExports)
{
    // Each text is paired with two one-voice texts that must give the same samples. A second '='
    // ends the second voice, so the e of "c=d=e" is dropped; a voice with no notes still takes its
    // channel, filled with silence.
    struct Case {
        const char* text;
        const char* left;   // the first voice read alone
        const char* right;  // the second voice read alone
    } cases[] = {
        {"cde=gab", "cde", "gab"},
        {"c=d=e", "c", "d"},
        {"t020cd=t090cdefgab", "t020cd", "t090cdefgab"},  // second longer
        {"m020cde=gabm080", "m080cde", "m080gab"},       // last m rules both
        {"cdefg=", "cdefg", ""},
        {"=", "", ""},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir / "Two.txt", c.text);
        Convert(dir / "Two.txt");
        EXPECT_EQ(dir.Files(), (std::vector<std::string>{"Two.txt", "Two.wav"})) << c.text;
        const Bytes wav = ReadFile(dir / "Two.wav");
        // Stops here when the file is missing or too short, since the checks below read fixed
        // header offsets.
        ASSERT_GE(wav.size(), 44u) << c.text;
        EXPECT_EQ(LE16(wav, 22), 2) << c.text;
        EXPECT_EQ(LE32(wav, 24), 11025u);
        // 11025 frames a second, times two channels of one byte each.
        EXPECT_EQ(LE32(wav, 28), 22050u);
        EXPECT_EQ(LE16(wav, 32), 2);
        EXPECT_TRUE(HeaderStatesTrueSize(wav)) << c.text;
        EXPECT_EQ(Samples(wav), Interleave(SynthesizeVoice(c.left, false), SynthesizeVoice(c.right, false))) << c.text;
    }
}

TEST(TwoVoices, FlagStaysUpUntilTheMergedFileIsInPlace)
{
    TempDir dir;
    // Long enough that the working files are seen while the job runs.
    const std::string voice = "t100" + std::string(60, 'c');
    WriteFile(dir / "s.txt", voice + "=" + voice);
    zow2wav((dir / "s.txt").c_str());
    bool sawTemporary = false;
    // The listing after this loop is taken as soon as the flag drops, with no further wait, so it
    // passes only if the merged file is in place and the working files are gone before zorun
    // leaves 1.
    while (zorun() == 1) {
        for (const auto& f : dir.Files()) sawTemporary |= f != "s.txt" && f != "s.wav";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(sawTemporary);
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"s.txt", "s.wav"}));
    EXPECT_EQ(LE16(ReadFile(dir / "s.wav"), 22), 2);
}

TEST(TwoVoices, StopInEitherVoiceMakesNoHalfWav)
{
    // Tempo 1, length 100: 62.5 s (689062 samples) a note; the voice to be
    // stopped is long, the other short.
    const std::string longVoice = "t100" + std::string(200, 'c');
    struct Case {
        const char* during;
        std::string text;
        const char* marker;  // the raw file that shows the voice is being made
    } cases[] = {
        {"first", "m001" + longVoice + "=t100c", "s.dat"},
        {"second", "m001t100cc=" + longVoice, "zowavS.dat"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir / "s.txt", c.text);
        zow2wav((dir / "s.txt").c_str());
        // The stop is sent only once the marker file exists, which ties it to the voice named in
        // the case instead of to a guessed delay.
        EXPECT_TRUE(WaitForFile(dir / c.marker)) << c.during;
        zostop();
        ASSERT_TRUE(WaitForJob());
        // No WAV file of one voice, or of part of a voice, and no working file.
        EXPECT_EQ(dir.Files(), (std::vector<std::string>{"s.txt"})) << c.during;
    }
}

TEST(TwoVoices, WavNameOfAWorkingNameGetsNoHalfWav)
{
    // The WAV name is a working name of the merge: no WAV file is made, so
    // none of one voice; a text of one voice is converted.  Names differ in
    // case where the system tells case apart.
    const bool caseTold = platform::path::kHostRules == platform::path::Rules::Posix;
    for (const char* name : {"zoplus.txt", "zowavS.txt", "ZOWAVS.txt", "ZoPlus"}) {
        TempDir dir;
        WriteFile(dir / name, "cde=gab");
        Convert(dir / name);
        // The two names in small letters match a working name exactly. The two with capitals
        // collide only where the system ignores case.
        const bool working = !caseTold || name[0] == 'z';
        // One file means only the text is left; two means the WAV was made beside it.
        EXPECT_EQ(dir.Files().size(), working ? 1u : 2u) << name;
        WriteFile(dir / name, "cde");
        Convert(dir / name);
        const std::string wav = dir / platform::path::FoldCase(platform::path::ChangeFileExt(name, ".wav"));
        EXPECT_EQ(Samples(ReadFile(wav)), SynthesizeVoice("cde", false)) << name;
    }
}

TEST(Merge, HeaderFromTheFirstInput)
{
    TempDir dir;
    WriteFile(dir / "a.wav", MonoWav(Bytes(1000, 1)));
    WriteFile(dir / "b.wav", MonoWav(Bytes(600, 2)));
    pelmo::MixToStereo(dir / "a.wav", dir / "b.wav");
    const Bytes out = ReadFile(dir / "a.wav");
    // The expected sizes follow from the longer input: 2 * 1000 = 2000 data bytes (0x07D0), and
    // 2000 + 36 = 2036 (0x07F4) in the RIFF field. Channels, byte rate and block size are doubled,
    // while the sample rate and width are the input's.
    const Bytes head = {0x52, 0x49, 0x46, 0x46, 0xF4, 0x07, 0x00, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6D, 0x74,
                        0x20, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x11, 0x2B, 0x00, 0x00, 0x22, 0x56,
                        0x00, 0x00, 0x02, 0x00, 0x08, 0x00, 0x64, 0x61, 0x74, 0x61, 0xD0, 0x07, 0x00, 0x00};
    ASSERT_EQ(out.size(), 2044u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 44), head);
    EXPECT_EQ(Samples(out), Interleave(Bytes(1000, 1), Bytes(600, 2)));
    // The result takes the place of the first input; the second is only read, and removing it is
    // left to the caller.
    EXPECT_TRUE(Exists(dir / "b.wav"));
    EXPECT_FALSE(Exists(dir / "zoplus.wav"));
}

TEST(Merge, SeveralBlocks)
{
    TempDir dir;
    Bytes a(150000), b(50000);
    // The two voices follow different ramps, wrapping at 256, so bytes from the wrong voice or a
    // shifted position show up in the comparison.
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<std::uint8_t>(i);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 3);
    WriteFile(dir / "a.wav", MonoWav(a));
    WriteFile(dir / "b.wav", MonoWav(b));
    pelmo::MixToStereo(dir / "a.wav", dir / "b.wav");
    const Bytes out = ReadFile(dir / "a.wav");
    EXPECT_EQ(LE32(out, 40), 300000u);
    EXPECT_EQ(LE32(out, 4), 300036u);
    EXPECT_EQ(Samples(out), Interleave(a, b));
}

TEST(Merge, SixteenBitLayout)
{
    struct Case {
        // Samples move as pairs of bytes, and an odd last byte is dropped: the 11 in the first
        // case, the 5 in the second. Missing samples become 0, not 127. The data size is still
        // twice the longer input's byte count, so 5 bytes give 10, which is not a whole number of
        // 4-byte frames.
        Bytes a, b, data;
    } cases[] = {
        {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11}, {1, 2, 7, 8, 3, 4, 9, 10, 5, 6, 0, 0}},
        {{1, 2, 3, 4, 5}, {7, 8, 9, 10}, {1, 2, 7, 8, 3, 4, 9, 10, 0, 0}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir / "a.wav", MonoWav(c.a, 16));
        WriteFile(dir / "b.wav", MonoWav(c.b, 16));
        pelmo::MixToStereo(dir / "a.wav", dir / "b.wav");
        const Bytes out = ReadFile(dir / "a.wav");
        EXPECT_EQ(LE32(out, 40), c.data.size());
        EXPECT_EQ(LE32(out, 28), 4u * 11025);
        EXPECT_EQ(LE16(out, 32), 4);
        EXPECT_EQ(LE16(out, 34), 16);
        EXPECT_EQ(Samples(out), c.data);
    }
}

TEST(Merge, AnyWidthBut16BitsMergesByteByByte)
{
    // The width field is copied through unchanged, but the samples are interleaved as single bytes
    // and padded with 127, as for 8 bits.
    for (std::uint16_t bits : {0, 8, 12, 24}) {
        TempDir dir;
        WriteFile(dir / "a.wav", MonoWav({1, 2, 3}, bits));
        WriteFile(dir / "b.wav", MonoWav({4}, bits));
        pelmo::MixToStereo(dir / "a.wav", dir / "b.wav");
        const Bytes out = ReadFile(dir / "a.wav");
        EXPECT_EQ(LE16(out, 34), bits);
        EXPECT_EQ(Samples(out), (Bytes{1, 4, 2, 127, 3, 127})) << bits;
        EXPECT_FALSE(Exists(dir / "zoplus.wav"));
    }
}

TEST(Merge, ChunkAfterTheSamplesIsMergedAsSamples)
{
    TempDir dir;
    Bytes a = MonoWav({10, 11, 12});
    // The explicit length of 12 is needed because the text holds zero bytes, which would otherwise
    // end it early.
    const std::string list("LIST\x04\0\0\0abcd", 12);
    a.insert(a.end(), list.begin(), list.end());
    WriteFile(dir / "a.wav", a);
    WriteFile(dir / "b.wav", MonoWav({20}));
    pelmo::MixToStereo(dir / "a.wav", dir / "b.wav");
    const Bytes out = ReadFile(dir / "a.wav");
    // 3 samples plus the 12 bytes of the chunk make 15 bytes a channel. The chunk's first letter
    // therefore lands in the left channel, right after three interleaved pairs.
    EXPECT_EQ(LE32(out, 40), 2u * 15);
    EXPECT_EQ(out[44 + 2 * 3], 'L');
}

TEST(Merge, RefusalsChangeNothing)
{
    TempDir dir;
    WriteFile(dir / "a.wav", MonoWav({1, 2}));
    // Never passed to a merge; it must survive as a file separate from a.wav, which needs a file
    // system that tells case apart.
    WriteFile(dir / "A.WAV", MonoWav({3, 4}));
    pelmo::MixToStereo(dir / "a.wav", dir / "a.wav");
    pelmo::MixToStereo(dir / "a.wav", dir / "missing.wav");
    pelmo::MixToStereo(dir / "missing.wav", dir / "a.wav");
    EXPECT_EQ(ReadFile(dir / "a.wav"), MonoWav({1, 2}));
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"A.WAV", "a.wav"}));
    // The header writer reports 0 both when input and output are the same file and when the input
    // is missing, and in the latter case it creates no output.
    EXPECT_EQ(pelmo::WriteStereoHeader(dir / "a.wav", dir / "a.wav", 4), 0);
    EXPECT_EQ(pelmo::WriteStereoHeader(dir / "nope.wav", dir / "x.wav", 4), 0);
    EXPECT_FALSE(Exists(dir / "x.wav"));
}

TEST(Merge, SizeLimitKeepsTheHeaderTrue)
{
    TempDir dir;
    WriteFile(dir / "a.wav", MonoWav(Bytes(900, 1)));
    WriteFile(dir / "b.wav", MonoWav(Bytes(300, 2)));
    // Unlimited, the data would be 2 * 900 = 1800 bytes. The limit counts data bytes without the
    // header, so the file ends at 44 + 1000, and its header states the shortened size.
    pelmo::MixToStereo(dir / "a.wav", dir / "b.wav", {}, 1000);
    const Bytes out = ReadFile(dir / "a.wav");
    EXPECT_EQ(LE32(out, 40), 1000u);
    EXPECT_EQ(out.size(), 1044u);
}

TEST(WavDataSize, Edges)
{
    TempDir dir;
    // The size is what follows "data" and its four length bytes: file length - position - 8. For
    // "xxdata123456" that is 12 - 2 - 8 = 2. The length bytes themselves are not read as a number.
    // In the last case the match at 1 gives 7, where the later one at 8 would give 0.
    struct Case {
        std::string content;
        int expected;
    } cases[] = {
        {"datadat", 0},                       // 7 bytes
        {std::string("xxdata") + "12", 0},    // "data" at n - 6: not scanned
        {std::string("xxdata") + "123456", 0 + 12 - 2 - 8},
        {std::string("data") + "1234", 0},    // at n - 8: 0 bytes
        {std::string("12345678") + "DATA", 0},
        {std::string("12345data") + "123", 0},  // at n - 7
        {std::string("adata") + "xxxdata" + "1234", 5 + 7 + 4 - 1 - 8},  // the first match wins
    };
    for (const auto& c : cases) {
        WriteFile(dir / "w", c.content);
        EXPECT_EQ(pelmo::WavDataSize(dir / "w"), c.expected) << c.content;
    }
    EXPECT_EQ(pelmo::WavDataSize(dir / "missing"), 0);
    // A "data" straddling two read blocks.
    std::string big(102398, 'x');
    // The word starts at 102398, leaving two letters on each side of offset 102400. A search that
    // looked at each block alone would miss it. Of the 100 bytes after it, four count as the
    // length field.
    big += "data";
    big += std::string(100, 'y');
    WriteFile(dir / "big", big);
    EXPECT_EQ(pelmo::WavDataSize(dir / "big"), 100 - 4);
}

}  // namespace
