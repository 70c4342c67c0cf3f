// The ringtone (MFi) file the converter writes.
#include <gtest/gtest.h>

#include "mld.h"
#include "platform/codepage.h"
#include "platform/io.h"
#include "test_util.h"

namespace {

using namespace testutil;

Bytes Mld(const std::string& text, const std::string& title, const std::string& author)
{
    return converter::BuildMld(pelmo::ReadMelody(Bytes(text.begin(), text.end())), title, author);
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
        const auto m = converter::TempoFor(t);
        EXPECT_EQ(m.tempo * m.timebase, 192 * t) << t;
        EXPECT_GE(m.tempo, 20) << t;
        EXPECT_LE(m.tempo, 255) << t;
    }
    EXPECT_EQ(converter::TempoFor(50).timebase, 48);
    EXPECT_EQ(converter::TempoFor(50).tempo, 200);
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
    for (const auto& c : cases) EXPECT_EQ(converter::KeyFor(c.frequency), c.key) << c.frequency;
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

TEST(Mld, WriteFailureLeavesNothing)
{
    TempDir dir;
    const Bytes bytes = Mld("cde", "t", "a");
    converter::WriteMld(dir / "a.mld", bytes);
    EXPECT_EQ(ReadFile(dir / "a.mld"), bytes);
    try {
        converter::WriteMld(dir / "no/a.mld", bytes);
        FAIL();
    } catch (const platform::EInOutError& e) {
        EXPECT_EQ(e.Path(), dir / "no/a.mld");
    }
    std::filesystem::create_symlink("/dev/full", dir.path() / "b.mld.part");
    EXPECT_THROW(converter::WriteMld(dir / "b.mld", bytes), platform::EInOutError);
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"a.mld"}));
}

}  // namespace
