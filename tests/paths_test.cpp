#include <gtest/gtest.h>

#include "tests/path_cases.h"

namespace path = platform::path;

namespace {

TEST(PathRules, FolderOfBothRuleSets)
{
    for (const auto& c : pathcases::kFolderCases) {
        EXPECT_EQ(path::FolderOf(c.path, c.rules), c.folder) << c.path;
        EXPECT_EQ(path::FolderWithSeparator(c.path, c.rules), c.withSep) << c.path;
    }
}

TEST(PathRules, FileNameOfBothRuleSets)
{
    const struct {
        path::Rules rules;
        const char* path;
        const char* name;
    } cases[] = {
        {path::Rules::Windows, "C:\\music\\song.txt", "song.txt"},
        {path::Rules::Windows, "C:song.txt", "song.txt"},
        {path::Rules::Windows, "a/b.txt", "a/b.txt"},
        // 0x95 0x5C is one Shift-JIS character whose second byte is "\".
        {path::Rules::Windows, "C:\\\x95\x5C" "a.txt", "\x95\x5C" "a.txt"},
        {path::Rules::Posix, "/home/Me/song.txt", "song.txt"},
        {path::Rules::Posix, "a\\b:c.txt", "a\\b:c.txt"},
        {path::Rules::Posix, "dir/", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(path::FileNameOf(c.path, c.rules), c.name) << c.path;
}

TEST(PathRules, ExtensionsBothRuleSets)
{
    for (const auto& c : pathcases::kExtCases) {
        EXPECT_EQ(path::ExtractFileExt(c.path, c.rules), c.ext) << c.path;
        EXPECT_EQ(path::ChangeFileExt(c.path, ".wav", c.rules), c.changed) << c.path;
    }
}

TEST(PathRules, LowerCasing)
{
    EXPECT_EQ(path::LowerAZ("C:\\Music\\Song.WAV\x82\x60"), "c:\\music\\song.wav\x82\x60");
    for (const auto& c : pathcases::kLowerCases) EXPECT_EQ(path::FoldCase(c.path, c.rules), c.lowered) << c.path;
    EXPECT_TRUE(path::SameName("C:\\Theme.WAV", "c:\\theme.wav", path::Rules::Windows));
    EXPECT_FALSE(path::SameName("/a/Theme.wav", "/a/theme.wav", path::Rules::Posix));
    // "ス" (83 58) and "ベ" (83 78) are two characters, whatever the case of "X".
    EXPECT_FALSE(path::SameName("\x83\x58.wav", "\x83\x78.wav", path::Rules::Windows));
}

}  // namespace
