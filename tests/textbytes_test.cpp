#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/io.h"
#include "tests/test_util.h"
#include "editor/core/textbytes.h"

namespace {

using editor::Charset;

TEST(TextBytes, LineBreaksBecomeCrLf)
{
    struct Case {
        std::string in, out;
        Charset charset;
    };
    const Case cases[] = {
        {"a\nb", "a\r\nb", Charset::SingleByte},
        {"a\rb\r", "a\r\nb\r\n", Charset::SingleByte},
        {"a\r\nb\n\rc", "a\r\nb\r\n\r\nc", Charset::SingleByte},
        {"\n\n", "\r\n\r\n", Charset::SingleByte},
        {"", "", Charset::SingleByte},
        {"cde", "cde", Charset::SingleByte},
        // A Shift-JIS character keeps its second byte, whatever it is; a lead
        // byte at the very end stands alone.
        {"\x83\x5C\n\x82\xA0", "\x83\x5C\r\n\x82\xA0", Charset::ShiftJis},
        {"\x81\x0A\x0A", "\x81\x0A\r\n", Charset::ShiftJis},
        {"\x81\x0A\x0A", "\x81\r\n\r\n", Charset::SingleByte},
        {"ab\x81", "ab\x81", Charset::ShiftJis},
    };
    for (const auto& c : cases) EXPECT_EQ(editor::ToCrLf(c.in, c.charset), c.out) << c.in;
}

TEST(TextBytes, ReplaceWritesExactlyAndKeepsTheOldFileOnFailure)
{
    testutil::TempDir dir;
    const std::string path = dir / "song.txt";
    testutil::WriteFile(path, "old");
    editor::ReplaceTextFile(path, std::string("c\r\nd\x1a\xff", 6));
    EXPECT_EQ(editor::ReadTextFile(path, Charset::SingleByte), std::string("c\r\nd\x1a\xff", 6));
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"song.txt"});

    // The file's place is taken by a folder that cannot be replaced.
    const std::string blocked = dir / "blocked";
    std::filesystem::create_directories(std::filesystem::path(blocked) / "inside");
    try {
        editor::ReplaceTextFile(blocked, "new");
        FAIL() << "replacing a folder succeeded";
    } catch (const platform::EInOutError& e) {
        EXPECT_EQ(e.Path(), blocked);
    }
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(blocked) / "inside"));
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"blocked", "song.txt"}));

    try {
        editor::ReplaceTextFile(dir / "no folder/x.txt", "new");
        FAIL() << "writing into a missing folder succeeded";
    } catch (const platform::EInOutError& e) {
        EXPECT_EQ(e.Path(), dir / "no folder/x.txt");
    }
}

}  // namespace

namespace {

// The box's text of a file's bytes and back: the bytes of a text read with
// CR LF line breaks come back exactly, whatever they hold.
TEST(TextBytes, BoxTextKeepsEveryByte)
{
    struct Case {
        std::string bytes;
        std::u16string units;
    };
    const Case cases[] = {
        {"o4 cde\r\nfga", u"o4 cde\rfga"},
        // ド and a full-width ｃ, a half-width katakana, the yen-looking 0x5C.
        {"\x83\x68\x82\x83 \xB1\\", u"ドｃ ｱ\\"},
        // No character: 0xFD, a lead byte at the end.
        {std::string("a\xFD" "b\x82", 4), u"a\xF7FD" "b\xF782"},
        // A zero byte and 0x0B would end the text or break its line.
        {std::string("a\0b\x0B", 4), u"a\xF700" "b\xF70B"},
        {"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(editor::SjisToUnits(c.bytes), c.units);
        EXPECT_EQ(editor::UnitsToSjis(c.units), c.bytes);
    }
    // Line breaks of every kind are one unit in the box and CR LF in the file;
    // the box's break within a paragraph (0x0B) too.
    EXPECT_EQ(editor::SjisToUnits("a\nb\rc\r\n"), u"a\rb\rc\r");
    EXPECT_EQ(editor::UnitsToSjis(u"a\x0B" "b"), "a\r\nb");
}

TEST(TextBytes, BoxTextTellsWhereEachUnitBegins)
{
    std::vector<std::uint32_t> starts;
    // "c", CR (two bytes), "ド" (two), "é" and a surrogate pair, which
    // Shift-JIS cannot hold ("?" each), a raw byte, "d".
    const std::u16string units = u"c\rドé\U0001F3B5\xF7FF" "d";
    EXPECT_EQ(editor::UnitsToSjis(units, &starts), "c\r\n\x83\x68??\xFF" "d");
    EXPECT_EQ(starts, (std::vector<std::uint32_t>{0, 1, 3, 5, 6, 7, 7, 8, 9}));
    editor::UnitsToSjis(u"", &starts);
    EXPECT_EQ(starts, std::vector<std::uint32_t>{0});
}

}  // namespace

namespace {

// The wide texts of the Windows window and UTF-8: every character both ways,
// what is no character as U+FFFD.
TEST(TextBytes, WideTextsAndUtf8)
{
    namespace cp = platform::codepage;
    const std::u16string wide = u"PELMO ド＋\U0001F3B5";
    EXPECT_EQ(cp::Utf16ToUtf8(wide), "PELMO ド＋\U0001F3B5");
    EXPECT_EQ(cp::Utf8ToUtf16("PELMO ド＋\U0001F3B5"), wide);
    EXPECT_EQ(cp::Utf16ToUtf8(u"a\xD800" "b\xDC00"), "a\uFFFD" "b\uFFFD");
    EXPECT_EQ(cp::Utf8ToUtf16("a\xFF" "b\xE3\x81"), u"a\uFFFD" "b\uFFFD\uFFFD");
}

}  // namespace
