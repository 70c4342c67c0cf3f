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

// The Windows rules keep whole the double-byte characters of the system's
// code page, and only those: under code page 1252 "é" (E9) is a letter of
// its own and the "\" after it a separator; under 932 the "\" after a lead
// byte is the second byte of "ソ" (83 5C).
TEST(PathRules, TheCodePagesLeadBytesDecide)
{
    const struct {
        unsigned codePage;
        const char* path;
        const char* folder;  // FolderOf
        const char* name;    // FileNameOf
        const char* made;    // FoldFileName
    } cases[] = {
        {932, "n\\\x83\x5C.TXT", "n", "\x83\x5C.TXT", "n\\\x83\x5C.txt"},
        {932, "e\\Caf\xE9\\Song.txt", "e", "Caf\xE9\\Song.txt", "e\\caf\xE9\\song.txt"},
        {1252, "e\\Caf\xE9\\Song.txt", "e\\Caf\xE9", "Song.txt", "e\\Caf\xE9\\song.txt"},
        {1252, "n\\\x83\x5C.TXT", "n\\\x83", ".TXT", "n\\\x83\\.txt"},
        {936, "c\\\xD6\x5C\\A.txt", "c\\\xD6\x5C", "A.txt", "c\\\xD6\x5C\\a.txt"},
        // The folders keep their case: "Music" is not "music".
        {932, "c\\Music\\Song.TXT", "c\\Music", "Song.TXT", "c\\Music\\song.txt"},
    };
    for (const auto& c : cases) {
        path::UsePathCodePage(c.codePage);
        EXPECT_EQ(path::FolderOf(c.path, path::Rules::Windows), c.folder) << c.codePage << " " << c.path;
        EXPECT_EQ(path::FileNameOf(c.path, path::Rules::Windows), c.name) << c.codePage << " " << c.path;
        EXPECT_EQ(path::FoldFileName(c.path, path::Rules::Windows), c.made) << c.codePage << " " << c.path;
    }
    // Same-name checks too: under 1252 "\x83X" and "\x83x" are one name.
    path::UsePathCodePage(1252);
    EXPECT_TRUE(path::SameName("\x83X.wav", "\x83x.wav", path::Rules::Windows));
    path::UsePathCodePage(0);
    EXPECT_FALSE(path::SameName("\x83X.wav", "\x83x.wav", path::Rules::Windows));
    EXPECT_EQ(path::FoldFileName("/home/Me/Song.TXT", path::Rules::Posix), "/home/Me/Song.TXT");
}

}  // namespace
