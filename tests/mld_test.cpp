// The ringtone (MFi) file the converter writes.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include "tests/mfi_reader.h"
#include "formats/mld.h"
#include "platform/codepage.h"
#include "platform/io.h"
#include "tests/test_util.h"

namespace {

using namespace testutil;

Bytes Mld(const std::string& text, const std::string& title, const std::string& author)
{
    return formats::BuildMld(pelmo::ReadMelody(Bytes(text.begin(), text.end())), title, author);
}

TEST(Mld, SmallTextByteForByte)
{
    // Voice 0: c (48 ticks) at volume 50, two rests of 200 ticks, then d at
    // volume 100 (a gap of 448 ticks); voice 1: a at o4 (96 ticks).
    const Bytes expected = {
        'm', 'e', 'l', 'o', 0x00, 0x00, 0x00, 0x55,  // size: 93 - 8
        0x00, 0x2A,                                  // header length: 3 + 39
        0x01, 0x01, 0x01,                            // ringtone, whole song, one track
        'v', 'e', 'r', 's', 0x00, 0x04, '0', '1', '0', '0',
        't', 'i', 't', 'l', 0x00, 0x01, 'T',
        's', 'o', 'r', 'c', 0x00, 0x01, 0x00,
        'c', 'o', 'p', 'y', 0x00, 0x01, 'A',
        'n', 'o', 't', 'e', 0x00, 0x02, 0x00, 0x00,
        't', 'r', 'a', 'c', 0x00, 0x00, 0x00, 0x21,  // 33 bytes of events
        0x00, 0xFF, 0xC3, 0xC8,                      // timebase 48, tempo 200
        0x00, 0xFF, 0xE2, 0x20,                      // voice 0 level 32
        0x00, 0xFF, 0xE2, 0x7F,                      // voice 1 level 63
        0x00, 0x0F, 0x30,                            // voice 0: c4 (key 15), 48 ticks
        0x00, 0x64, 0x60,                            // voice 1: a5 (key 36), 96 ticks
        0xFF, 0xFF, 0xDE, 0x00,                      // 255 ticks of nothing
        0xC1, 0xFF, 0xE2, 0x3F,                      // 193 more: voice 0 level 63
        0x00, 0x11, 0xC8,                            // voice 0: d4 (key 17), 200 ticks
        0xC8, 0xFF, 0xDF, 0x00,                      // end of track after the d
    };
    EXPECT_EQ(Mld("m050v050t024c t100rr v100 d=t048o4a", "T", "A"), expected);
}

TEST(Mld, EveryTempoIsExact)
{
    for (int t = 1; t <= 100; ++t) {
        const auto m = formats::TempoFor(t);
        EXPECT_EQ(m.tempo * m.timebase, 192 * t) << t;
        EXPECT_GE(m.tempo, 20) << t;
        EXPECT_LE(m.tempo, 255) << t;
    }
    EXPECT_EQ(formats::TempoFor(50).timebase, 48);
    EXPECT_EQ(formats::TempoFor(50).tempo, 200);
}

TEST(Mld, KeysAtTheOctaveEdges)
{
    struct Case {
        int frequency, key;
    } cases[] = {
        {440, 24},  {880, 36},  {1760, 48}, {110, 0},  {55, 0},    {4000, 62},
        {252, 14},  {260, 15},  {492, 26},  {504, 26}, {1968, 50}, {2016, 50},  // c- and b+ at each octave
        {276, 16},  {244, 14},
    };
    for (const auto& c : cases) EXPECT_EQ(formats::KeyFor(c.frequency), c.key) << c.frequency;
}

TEST(Mld, TitleOutsideShiftJis)
{
    const auto title = platform::codepage::Utf8ToSjis("歌🎵é", true);
    ASSERT_TRUE(title);
    EXPECT_EQ(*title, "\x89\xcc??");
    const Bytes mld = Mld("c", *title, "");
    const std::string text(mld.begin(), mld.end());
    EXPECT_NE(text.find(std::string("titl\0\x04\x89\xcc??", 10)), std::string::npos);
    EXPECT_NE(text.find(std::string("copy\0\0note", 10)), std::string::npos);
}

// Writes beyond limit bytes fail in this process while it lives, as on a
// full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = old_;
        lower.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit old_{};
    void (*previous_)(int) = nullptr;
};

TEST(Mld, WriteFailureLeavesNothing)
{
    TempDir dir;
    const Bytes bytes = Mld("cde", "t", "a");
    formats::WriteMld(dir / "a.mld", bytes);
    EXPECT_EQ(ReadFile(dir / "a.mld"), bytes);
    try {
        formats::WriteMld(dir / "no/a.mld", bytes);
        FAIL();
    } catch (const platform::EInOutError& e) {
        EXPECT_EQ(e.Path(), dir / "no/a.mld");
    }
    {
        FileSizeLimit full(bytes.size() - 1);
        try {
            formats::WriteMld(dir / "b.mld", bytes);
            FAIL();
        } catch (const platform::EInOutError& e) {
            EXPECT_EQ(e.Path(), dir / "b.mld");
        }
    }
    // A folder in the way: the error names it, the file written beside it is gone.
    std::filesystem::create_directory(dir.path() / "c.mld");
    EXPECT_THROW(formats::WriteMld(dir / "c.mld", bytes), platform::EInOutError);
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"a.mld", "c.mld"}));

    // Whatever holds the temporary name (a link, a file of the user's) is
    // neither written through nor removed: the next free name serves.
    WriteFile(dir / "keep", "keep");
    WriteFile(dir / "e.mld.part", "mine");
    std::filesystem::create_symlink(dir.path() / "keep", dir.path() / "d.mld.part");
    formats::WriteMld(dir / "d.mld", bytes);
    formats::WriteMld(dir / "e.mld", bytes);
    EXPECT_EQ(ReadFile(dir / "keep"), Bytes({'k', 'e', 'e', 'p'}));
    EXPECT_EQ(ReadFile(dir / "e.mld.part"), Bytes({'m', 'i', 'n', 'e'}));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "d.mld.part"));
    EXPECT_EQ(ReadFile(dir / "d.mld"), bytes);
    EXPECT_EQ(ReadFile(dir / "e.mld"), bytes);
    EXPECT_FALSE(Exists(dir / "d.mld.1.part"));
    EXPECT_FALSE(Exists(dir / "e.mld.1.part"));
}

// The header's 16-bit length counts the title and the author: together they
// are cut to fit exactly, at a character boundary, the title keeping half.
TEST(Mld, TitleAndAuthorFitTheHeader)
{
    const std::string kana = "\x82\xa0";  // one double-byte character
    auto repeat = [](const std::string& s, std::size_t n) {
        std::string out;
        while (out.size() < n) out += s;
        return out.substr(0, n);
    };
    struct Case {
        std::string title, author;
        std::size_t titleKept, authorKept;
    } cases[] = {
        {std::string(40000, 'T'), std::string(25495, 'A'), 40000, 25495},  // fits to the byte
        {std::string(40000, 'T'), std::string(25496, 'A'), 39999, 25496},
        {std::string(40000, 'T'), std::string(40000, 'A'), 32748, 32747},
        {"x" + repeat(kana, 39999), std::string(40000, 'A'), 32747, 32748},  // a character is not split
        {repeat(kana, 70000), "", 65494, 0},
        {"", std::string(70000, 'A'), 0, 65495},
        {"T", std::string(70000, 'A'), 1, 65494},
    };
    for (const auto& c : cases) {
        const mfi::File f = mfi::Read(formats::BuildMld(pelmo::ReadMelody(Bytes{'c'}), c.title, c.author));
        ASSERT_EQ(f.error, "") << c.titleKept;
        EXPECT_EQ(f.title, c.title.substr(0, c.titleKept));
        EXPECT_EQ(f.author, c.author.substr(0, c.authorKept));
        EXPECT_LE(13 + 40 + f.title.size() + f.author.size(), 13 + 0xFFFFu);
    }
}

TEST(Mld, FileSizeAtItsLimit)
{
    const auto melody = pelmo::ReadMelody(Bytes(300, 'c'));
    formats::MldBuilder builder("t", "a");
    for (const auto& t : melody.voices[0]) builder.Add(0, t);
    formats::MemorySink whole;
    builder.Write(whole, melody.tempo);
    ASSERT_EQ(mfi::Read(whole.bytes).error, "");
    builder.SetMaxFileBytes(whole.bytes.size());
    formats::MemorySink again;
    builder.Write(again, melody.tempo);
    EXPECT_EQ(again.bytes, whole.bytes);
    builder.SetMaxFileBytes(whole.bytes.size() - 1);
    formats::MemorySink none;
    EXPECT_THROW(builder.Write(none, melody.tempo), std::length_error);
    EXPECT_TRUE(none.bytes.empty());
}

}  // namespace
