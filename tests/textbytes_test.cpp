#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/io.h"
#include "tests/test_util.h"
#include "tests/text_byte_cases.h"
#include "editor/core/textbytes.h"

namespace {

using editor::TextEncoding;

// Each file read into either window's box and written back unchanged gives
// its bytes again.
TEST(TextBytes, ASaveWithNoEditWritesTheSameBytes)
{
    for (const auto& c : textcases::kSavedCases) {
        for (const char16_t lineBreak : {u'\n', u'\r'}) {
            for (const auto usual : {TextEncoding::Utf8, TextEncoding::ShiftJis}) {
                const editor::BoxText text = editor::DecodeText(c.bytes, lineBreak, usual);
                EXPECT_EQ(editor::EncodeText(text.units, text.form), c.saved) << c.what;
            }
        }
    }
}

// What the box shows, and an edit that changes only its own characters.
TEST(TextBytes, TheBoxShowsTheCharactersAndAnEditChangesOnlyItsOwn)
{
    struct Case {
        std::string bytes;
        std::u16string units;  // as the box holds them
        TextEncoding encoding;
        std::size_t at;         // where the edit puts "ドd"
        std::string edited;
    };
    const Case cases[] = {
        {"o4 \xE3\x83\x86" "cde", u"o4 テcde", TextEncoding::Utf8, 4, "o4 \xE3\x83\x86\xE3\x83\x89" "dcde"},
        {"c\x83\x68\r\n\xFD", u"cド\n\xF7FD", TextEncoding::ShiftJis, 1, "c\x83\x68" "d\x83\x68\r\n\xFD"},
        // Bytes that neither encoding reads are kept whichever is chosen.
        {"\x85\x40\x82\r\n", u"\xF785@\xF782\n", TextEncoding::Utf8, 2, "\x85@\xE3\x83\x89" "d\x82\r\n"},
        {"cde", u"cde", TextEncoding::ShiftJis, 3, "cde\x83\x68" "d"},
        {std::string("a\0b", 3), u"a\xF700" "b", TextEncoding::ShiftJis, 0, std::string("\x83\x68" "da\0b", 6)},
    };
    for (const auto& c : cases) {
        const editor::BoxText text = editor::DecodeText(c.bytes, u'\n', TextEncoding::ShiftJis);
        EXPECT_EQ(text.units, c.units) << c.bytes;
        EXPECT_EQ(text.form.encoding, c.encoding) << c.bytes;
        std::u16string edited = text.units;
        edited.insert(c.at, u"ドd");
        EXPECT_EQ(editor::EncodeText(edited, text.form), c.edited) << c.bytes;
    }
    // A text without bytes above 0x7F takes the window's usual encoding; a
    // Shift-JIS text that gains a character Shift-JIS cannot hold is written
    // in UTF-8, its raw bytes kept.
    EXPECT_EQ(editor::DecodeText("cde", u'\n', TextEncoding::Utf8).form.encoding, TextEncoding::Utf8);
    EXPECT_EQ(editor::EncodeText(u"\xF785\xF740ド\U0001F3B5", {TextEncoding::ShiftJis, false}),
              "\x85\x40\xE3\x83\x89\xF0\x9F\x8E\xB5");
}

TEST(TextBytes, ReplaceWritesExactlyAndKeepsTheOldFileOnFailure)
{
    testutil::TempDir dir;
    const std::string path = dir / "song.txt";
    testutil::WriteFile(path, "old");
    editor::ReplaceTextFile(path, std::string("c\r\nd\x1a\xff", 6));
    EXPECT_EQ(editor::ReadEditableFile(path), std::string("c\r\nd\x1a\xff", 6));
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

TEST(TextBytes, BoxTextTellsWhereEachUnitBegins)
{
    std::vector<std::uint32_t> starts;
    // "c", CR (two bytes), "ド", a raw byte, "d" in Shift-JIS...
    EXPECT_EQ(editor::EncodeText(u"c\rド\xF7FF" "d", {TextEncoding::ShiftJis, false}, &starts), "c\r\n\x83\x68\xFF" "d");
    EXPECT_EQ(starts, (std::vector<std::uint32_t>{0, 1, 3, 5, 6, 7}));
    // ...and with "é" and a surrogate pair, which Shift-JIS cannot hold, in
    // UTF-8, behind the byte-order mark.
    EXPECT_EQ(editor::EncodeText(u"c\rドé\U0001F3B5\xF7FF" "d", {TextEncoding::ShiftJis, true}, &starts),
              "\xEF\xBB\xBF" "c\r\n\xE3\x83\x89\xC3\xA9\xF0\x9F\x8E\xB5\xFF" "d");
    EXPECT_EQ(starts, (std::vector<std::uint32_t>{3, 4, 6, 9, 11, 15, 15, 16, 17}));
    editor::EncodeText(u"", {}, &starts);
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
