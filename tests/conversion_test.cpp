// The library's conversion as its own programs call it: one reading of the
// text's bytes, the samples handed on as they are made, the share done, and
// a result that says how it ended.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/conversion.h"
#include "library/voice_samples.h"
#include "mml/mml_reader.h"
#include "tests/test_util.h"
#include "library/wav_writer.h"

using namespace testutil;

namespace {

using End = pelmo::ConversionResult::End;

// Keeps what it is told: each voice's samples, and the order of the calls.
struct Collected final : pelmo::SampleReceiver {
    int voices = 0;
    std::int64_t expected[2] = {-1, -1};
    std::vector<std::uint8_t> samples[2];
    // Voice 0 may never run more than a block ahead of voice 1, nor behind.
    std::int64_t widestGap = 0;

    void Begin(int v, std::int64_t first, std::int64_t second) override
    {
        voices = v;
        expected[0] = first;
        expected[1] = second;
    }
    void Samples(int voice, const std::uint8_t* s, std::size_t n) override
    {
        samples[voice].insert(samples[voice].end(), s, s + n);
        if (voices == 2 && samples[1].size() < static_cast<std::size_t>(expected[1]))
            widestGap = std::max<std::int64_t>(widestGap, static_cast<std::int64_t>(samples[0].size()) -
                                                              static_cast<std::int64_t>(samples[1].size()));
    }
    // The samples as the WAV file holds them: one voice, or the two side by
    // side with the shorter one padded with silence.
    Bytes AsWav() const
    {
        if (voices == 1) return samples[0];
        const std::size_t frames = std::max(samples[0].size(), samples[1].size());
        Bytes b(2 * frames, 127);
        for (std::size_t v = 0; v < 2; ++v)
            for (std::size_t i = 0; i < samples[v].size(); ++i) b[2 * i + v] = samples[v][i];
        return b;
    }
};

struct Made {
    pelmo::ConversionResult result;
    Collected got;
    std::vector<double> shares;
};

Made ConvertBytes(const std::string& textPath, const std::string& text, bool refuseTooLong = false,
                  std::int64_t dataByteLimit = pelmo::kMaxWavDataBytes)
{
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    Made run;
    pelmo::ConversionRequest request;
    request.textPath = textPath;
    request.text = &bytes;
    request.receiver = &run.got;
    request.progress = [&](double share) { run.shares.push_back(share); };
    request.refuseTooLong = refuseTooLong;
    request.dataByteLimit = dataByteLimit;
    run.result = pelmo::Convert(request);
    return run;
}

}  // namespace

// The samples handed on are the WAV file's, in its order, and the result
// and the measured lengths agree with the file; the share done only grows,
// up to 1.  The text on disk is never read: only the bytes handed in.
TEST(LibraryConversion, SamplesResultAndFileAgree)
{
    const struct {
        const char* text;
        int channels;
    } cases[] = {{"t080 cdefgab", 1}, {"cde = t048 gab r c", 2}, {"m060 t024 c2 r = t100 g", 2}, {"cde =", 2}, {"", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TempDir dir;
        WriteFile(dir / "song.txt", "something else entirely");
        const Made run = ConvertBytes(dir / "song.txt", c.text);
        ASSERT_EQ(run.result.end, End::Done) << run.result.reason;
        EXPECT_EQ(run.result.channels, c.channels);
        EXPECT_EQ(run.result.wavPath, dir / "song.wav");
        const Bytes wav = ReadFile(dir / "song.wav");
        EXPECT_EQ(WavSizeError(wav), "");
        EXPECT_EQ(LE16(wav, 22), c.channels);
        EXPECT_EQ(Samples(wav), run.got.AsWav());
        EXPECT_EQ(run.result.frames, run.result.length.Frames());
        EXPECT_EQ(static_cast<std::int64_t>(run.got.samples[0].size()), run.got.expected[0]);
        EXPECT_LE(run.got.widestGap, 16384);
        for (std::size_t i = 1; i < run.shares.size(); ++i) EXPECT_LE(run.shares[i - 1], run.shares[i]);
        ASSERT_FALSE(run.shares.empty());
        EXPECT_EQ(run.shares.back(), 1.0);
        EXPECT_EQ(dir.Files(), (std::vector<std::string>{"song.txt", "song.wav"}));
        // The exports make the very same file of the text on disk.
        WriteFile(dir / "song.txt", c.text);
        Convert(dir / "song.txt");
        EXPECT_EQ(ReadFile(dir / "song.wav"), wav);
    }
}

// A text whose WAV file would pass the size limit is refused with the
// figures before anything is made; without the request it is cut there, as
// the exports do.
TEST(LibraryConversion, TooLongIsRefusedBeforeAnythingIsMade)
{
    TempDir dir;
    // 6 615 samples a voice: one voice passes the limit, two do too.
    for (const std::string text : {"l100 c", "l100 c = l100 d"}) {
        SCOPED_TRACE(text);
        const Made refused = ConvertBytes(dir / "long.txt", text, true, 3000);
        EXPECT_EQ(refused.result.end, End::Refused);
        EXPECT_TRUE(refused.result.tooLong);
        EXPECT_NE(refused.result.reason.find("longer than a WAV file can hold"), std::string::npos) << refused.result.reason;
        EXPECT_EQ(refused.got.voices, 0);
        EXPECT_TRUE(dir.Files().empty());
        const Made cut = ConvertBytes(dir / "long.txt", text, false, 3000);
        EXPECT_EQ(cut.result.end, End::Done);
        EXPECT_LE(cut.result.frames * cut.result.channels, 3000);
        EXPECT_EQ(Samples(ReadFile(dir / "long.wav")), cut.got.AsWav());
        std::filesystem::remove(dir / "long.wav");
    }
}

// A failure names its kind, its path and whether it cost the second voice;
// a refusal says why; a stop leaves nothing behind.  In every case no WAV
// file and no working file is left.
TEST(LibraryConversion, EndsSayWhatHappened)
{
    {
        TempDir dir;
        std::filesystem::create_directory(dir / "zowavS.dat");
        const Made run = ConvertBytes(dir / "two.txt", "cde = gab");
        EXPECT_EQ(run.result.end, End::FileError);
        EXPECT_EQ(run.result.path, dir / "zowavS.dat");
        EXPECT_TRUE(run.result.secondVoice);
        EXPECT_NE(run.result.reason.find("is no regular file"), std::string::npos) << run.result.reason;
        EXPECT_EQ(dir.Files(), std::vector<std::string>{"zowavS.dat"});
    }
    {
        TempDir dir;
        const FileSizeLimit full(3000);
        const Made run = ConvertBytes(dir / "one.txt", "l100 c");
        EXPECT_EQ(run.result.end, End::FileError);
        EXPECT_EQ(run.result.path, dir / "one.dat");
        EXPECT_NE(run.result.reason.find("cannot write"), std::string::npos) << run.result.reason;
        EXPECT_TRUE(dir.Files().empty());
    }
    {
        TempDir dir;
        const Made run = ConvertBytes(dir / "zoplus.txt", "c = d");
        EXPECT_EQ(run.result.end, End::Refused);
        EXPECT_TRUE(run.result.secondVoice);
        EXPECT_TRUE(dir.Files().empty());
        EXPECT_EQ(ConvertBytes(dir / "x.wav", "c").result.end, End::Refused);
    }
    {
        TempDir dir;
        const std::string text = "l100 " + std::string(2000, 'c');
        const std::vector<std::uint8_t> bytes(text.begin(), text.end());
        pelmo::ConversionRequest request;
        request.textPath = dir / "stop.txt";
        request.text = &bytes;
        int asked = 0;
        request.stopRequested = [&] { return ++asked > 1000; };
        EXPECT_EQ(pelmo::Convert(request).end, End::Stopped);
        EXPECT_TRUE(dir.Files().empty());
    }
}

// The frames from any start frame are the WAV file's from there, byte for
// byte: whole tones before it are passed over without being made, a start
// may fall inside a note, inside a rest still running down to its zero
// crossing, or inside a silent rest; the shorter voice is filled as the
// merge fills it.  A stop ends the frames.
TEST(LibraryConversion, FramesFromAnyStartAreTheWavsTail)
{
    const char* texts[] = {
        "m100 t004 o3 c r +f r r o5 g v030 a",                 // one voice; rests after a note and after a rest
        "m100 t004 o4 e r c r = t006 o3 r a b r o5 c t002 d",  // the second voice is longer
        "m100 t006 o5 c d e = t002 o3 g",                      // the first voice is longer
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        TempDir dir;
        ASSERT_EQ(ConvertBytes(dir / "song.txt", text).result.end, End::Done);
        const Bytes wav = ReadFile(dir / "song.wav");
        const Bytes all = Samples(wav);
        const int channels = LE16(wav, 22);
        const std::int64_t frames = static_cast<std::int64_t>(all.size()) / channels;
        const std::vector<std::uint8_t> bytes(text, text + std::strlen(text));
        for (std::int64_t start = 0; start <= frames + 1; start += start < 60 ? 1 : 7) {
            pelmo::FrameSamples from(bytes, start, {});
            ASSERT_EQ(from.Channels(), channels);
            ASSERT_EQ(from.Frames(), std::max<std::int64_t>(frames - start, 0));
            Bytes got(static_cast<std::size_t>(frames) * 2 + 8);
            std::size_t n = 0;
            // In uneven pieces, as a player takes them.
            for (std::size_t piece = 1; std::size_t made = from.Make(got.data() + n * channels, piece); piece += 13)
                n += made;
            got.resize(n * static_cast<std::size_t>(channels));
            const std::size_t skipped = static_cast<std::size_t>(std::min(start, frames) * channels);
            ASSERT_EQ(got, Bytes(all.begin() + static_cast<std::ptrdiff_t>(skipped), all.end())) << "from frame " << start;
        }
    }
    const std::string text = "l100 " + std::string(200, 'c');
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bool stop = false;
    pelmo::FrameSamples from(bytes, 11025, [&] { return stop; });
    std::vector<std::uint8_t> block(4096);
    EXPECT_EQ(from.Make(block.data(), block.size()), block.size());
    stop = true;
    // Asked at the next tone: within a tone's samples (13 781), not at the
    // text's end.
    int calls = 0;
    while (from.Make(block.data(), block.size()) != 0) ++calls;
    EXPECT_LE(calls, 4);
}
