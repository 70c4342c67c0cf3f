// Replacing a file in one step: the new bytes are written beside the old
// file and take its name, or the old file stays as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "platform/io.h"
#include "tests/test_util.h"

namespace {

using namespace testutil;
namespace fs = std::filesystem;

void Replace(const std::string& path, const std::string& bytes)
{
    platform::WriteFileReplacing(path, bytes.data(), bytes.size());
}

unsigned ModeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(WriteFileReplacing, KeepsThePermissionBits)
{
    TempDir dir;
    for (const unsigned mode : {0600u, 0640u, 0751u}) {
        const std::string path = dir / "f.txt";
        WriteFile(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        Replace(path, "new bytes");
        EXPECT_EQ(ReadFile(path), (Bytes{'n', 'e', 'w', ' ', 'b', 'y', 't', 'e', 's'})) << std::oct << mode;
        EXPECT_EQ(ModeOf(path), mode) << std::oct << mode;
        EXPECT_EQ(dir.Files(), std::vector<std::string>{"f.txt"});
        fs::remove(path);
    }
    // The superuser replacing another user's file leaves it theirs.
    if (::geteuid() == 0) {
        const std::string path = dir / "theirs.txt";
        WriteFile(path, "old");
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        Replace(path, "new");
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
        fs::remove(path);
    }
    // A new file gets the mode any new file gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    Replace(dir / "new.txt", "");
    EXPECT_EQ(ModeOf(dir / "new.txt"), 0666u & ~mask);
    EXPECT_TRUE(ReadFile(dir / "new.txt").empty());
}

TEST(WriteFileReplacing, ReplacesTheFileALinkNames)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // link name, what it holds
        std::string file;                                          // the file finally named
    } cases[] = {
        {"a link beside the file", {{"link.txt", "real.txt"}}, "real.txt"},
        {"a link into a folder", {{"link.txt", "sub/real.txt"}}, "sub/real.txt"},
        {"a link in a folder pointing out of it", {{"sub/link.txt", "../real.txt"}}, "real.txt"},
        {"a chain of two links", {{"link.txt", "sub/link2.txt"}, {"sub/link2.txt", "real.txt"}}, "sub/real.txt"},
        {"a link whose file does not exist yet", {{"link.txt", "sub/later.txt"}}, "sub/later.txt"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        fs::create_directory(dir.path() / "sub");
        if (c.file != "sub/later.txt") {
            WriteFile(dir / c.file, "old");
            fs::permissions(dir.path() / c.file, fs::perms(0640));
        }
        for (const auto& [link, target] : c.links) fs::create_symlink(target, dir.path() / link);
        const std::string first = dir / c.links.front().first;

        Replace(first, "new");
        EXPECT_EQ(ReadFile(dir / c.file), (Bytes{'n', 'e', 'w'})) << c.what;
        for (const auto& [link, target] : c.links) {
            EXPECT_TRUE(fs::is_symlink(dir.path() / link)) << c.what;
            EXPECT_EQ(fs::read_symlink(dir.path() / link), target) << c.what;
        }
        if (c.file != "sub/later.txt") {
            EXPECT_EQ(ModeOf(dir / c.file), 0640u) << c.what;
        }
        // Nothing else appeared: no temporary is left in either folder.
        std::size_t entries = 0;
        for (const auto& e : fs::recursive_directory_iterator(dir.path())) entries += e.path().filename() != "sub";
        EXPECT_EQ(entries, c.links.size() + 1) << c.what;
    }
}

TEST(WriteFileReplacing, WritesADeviceInPlace)
{
    TempDir dir;
    fs::create_symlink("/dev/null", dir.path() / "null");
    Replace(dir / "null", "gone");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "null"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // A device that refuses the bytes gives the error; its link stays.
    fs::create_symlink("/dev/full", dir.path() / "full");
    EXPECT_THROW(Replace(dir / "full", "x"), platform::EInOutError);
    EXPECT_TRUE(fs::is_symlink(dir.path() / "full"));
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"full", "null"}));
}

TEST(WriteFileReplacing, AFailureLeavesTheOldFileWhole)
{
    struct Case {
        const char* what;
        std::string name;  // the file to replace, in the test's folder
        std::uint64_t sizeLimit;
    } cases[] = {
        // The first 16 KB fit, the rest does not: a disk that fills up.
        {"a full disk", "song.txt", 16384},
        {"a folder in the file's place", "folder", 0},
        {"a missing folder", "missing/song.txt", 0},
    };
    const std::string text(65536, 'c');
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // Only the superuser may write a read-only file.
    if (::geteuid() != 0) all.push_back({"a read-only file", "song.txt", 0});
    for (const auto& c : all) {
        TempDir dir;
        WriteFile(dir / "song.txt", "old text");
        fs::permissions(dir.path() / "song.txt", fs::perms(c.what == std::string("a read-only file") ? 0444 : 0644));
        fs::create_directory(dir.path() / "folder");
        WriteFile(dir / "folder/inside.txt", "kept");
        const auto before = dir.Files();
        try {
            std::optional<FileSizeLimit> limit;
            if (c.sizeLimit) limit.emplace(c.sizeLimit);
            Replace(dir / c.name, text);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const platform::EInOutError& e) {
            EXPECT_EQ(e.Path(), dir / c.name) << c.what;
            EXPECT_NE(std::string(e.what()).find(dir / c.name), std::string::npos) << c.what;
        }
        EXPECT_EQ(ReadFile(dir / "song.txt"), (Bytes{'o', 'l', 'd', ' ', 't', 'e', 'x', 't'})) << c.what;
        EXPECT_EQ(ReadFile(dir / "folder/inside.txt"), (Bytes{'k', 'e', 'p', 't'})) << c.what;
        EXPECT_EQ(dir.Files(), before) << c.what;
    }
}

}  // namespace
