#include <gtest/gtest.h>

#include "path_cases.h"

namespace path = platform::path;

namespace {

TEST(PathRules, FolderOfBothRuleSets)
{
    for (const auto& c : pathcases::kFolderCases) {
        EXPECT_EQ(path::FolderOf(c.path, c.rules), c.folder) << c.path;
        EXPECT_EQ(path::FolderWithSeparator(c.path, c.rules), c.withSep) << c.path;
    }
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
    for (const auto& c : pathcases::kLowerCases) EXPECT_EQ(path::LowerPath(c.path, c.rules), c.lowered) << c.path;
}

}  // namespace
