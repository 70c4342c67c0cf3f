#include <gtest/gtest.h>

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
