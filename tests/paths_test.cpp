#include <gtest/gtest.h>

#include "platform/paths.h"

namespace path = platform::path;
using path::Rules;

namespace {

struct FolderCase {
    Rules rules;
    const char* path;
    const char* folder;      // FolderOf
    const char* withSep;     // FolderWithSeparator
};

TEST(PathRules, FolderOfBothRuleSets)
{
    const FolderCase cases[] = {
        {Rules::Windows, "C:\\music\\song.txt", "C:\\music", "C:\\music\\"},
        {Rules::Windows, "C:\\song.txt", "C:\\", "C:\\\\"},
        {Rules::Windows, "C:song.txt", "C:", "C:\\"},
        {Rules::Windows, "song.txt", "", "\\"},
        {Rules::Windows, "\\song.txt", "\\", "\\\\"},
        {Rules::Windows, "\\\\server\\share\\a.txt", "\\\\server\\share", "\\\\server\\share\\"},
        // 0x95 0x5C is one Shift-JIS character whose second byte is "\".
        {Rules::Windows, "C:\\\x95\x5C\\a.txt", "C:\\\x95\x5C", "C:\\\x95\x5C\\"},
        {Rules::Windows, "C:\\\x95\x5C" "a.txt", "C:\\", "C:\\\\"},
        {Rules::Posix, "/home/Me/song.txt", "/home/Me", "/home/Me/"},
        {Rules::Posix, "/song.txt", "/", "//"},
        {Rules::Posix, "song.txt", "", ""},
        {Rules::Posix, "dir/song.txt", "dir", "dir/"},
        {Rules::Posix, "a\\b:c.txt", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(path::FolderOf(c.path, c.rules), c.folder) << c.path;
        EXPECT_EQ(path::FolderWithSeparator(c.path, c.rules), c.withSep) << c.path;
    }
}

struct ExtCase {
    Rules rules;
    const char* path;
    const char* ext;
    const char* changed;  // extension changed to ".wav"
};

TEST(PathRules, ExtensionsBothRuleSets)
{
    const ExtCase cases[] = {
        {Rules::Windows, "C:\\Music\\Song.TXT", ".TXT", "C:\\Music\\Song.wav"},
        {Rules::Windows, "C:\\my.dir\\song", "", "C:\\my.dir\\song.wav"},
        {Rules::Windows, "C:\\a.b.c", ".c", "C:\\a.b.wav"},
        {Rules::Windows, "x:.dat", ".dat", "x:.wav"},
        // 0x81 0x2E: the "." is the second byte of a double-byte character.
        {Rules::Windows, "C:\\a\x81.", "", "C:\\a\x81..wav"},
        {Rules::Posix, "/home/me/song.txt", ".txt", "/home/me/song.wav"},
        {Rules::Posix, "/home/my.dir/song", "", "/home/my.dir/song.wav"},
        {Rules::Posix, "song", "", "song.wav"},
        {Rules::Posix, "C:\\a\\b.x", ".x", "C:\\a\\b.wav"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(path::ExtractFileExt(c.path, c.rules), c.ext) << c.path;
        EXPECT_EQ(path::ChangeFileExt(c.path, ".wav", c.rules), c.changed) << c.path;
    }
}

TEST(PathRules, LowerCasing)
{
    EXPECT_EQ(path::LowerAZ("C:\\Music\\Song.WAV\x82\x60"), "c:\\music\\song.wav\x82\x60");
    EXPECT_EQ(path::LowerPath("C:\\Music\\Song.wav", Rules::Windows), "c:\\music\\song.wav");
    EXPECT_EQ(path::LowerPath("/home/Me/Song.wav", Rules::Posix), "/home/Me/song.wav");
    EXPECT_EQ(path::LowerPath("Song.WAV", Rules::Posix), "song.wav");
}

}  // namespace
