// Replacing a file in one step: the new bytes are written beside the old
// file and take its name, or the old file stays as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>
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

// Only a plain file is replaced: a pipe (read by somebody or not), a device
// or a folder under the name, or at a link's end, is refused at once and
// left as it was.
TEST(WriteFileReplacing, RefusesAnythingButAPlainFile)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
    ASSERT_EQ(::mkfifo((dir / "read fifo").c_str(), 0666), 0);
    // Somebody reads the second pipe: writing would reach them.
    const int reader = ::open((dir / "read fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fs::create_directory(dir.path() / "folder");
    fs::create_symlink("/dev/null", dir.path() / "null");
    fs::create_symlink("fifo", dir.path() / "to fifo");
    fs::create_symlink("folder", dir.path() / "to folder");
    const auto before = dir.Files();
    for (const char* name : {"fifo", "read fifo", "folder", "null", "to fifo", "to folder"}) {
        EXPECT_THROW(Replace(dir / name, "bytes"), platform::EInOutError) << name;
        EXPECT_EQ(dir.Files(), before) << name;
    }
    char got[8];
    EXPECT_EQ(::read(reader, got, sizeof got), 0);
    ::close(reader);
    EXPECT_TRUE(fs::is_fifo(dir.path() / "fifo"));
    EXPECT_TRUE(fs::is_empty(dir.path() / "folder"));
}

// A link in a folder that is sticky and that everybody may write is followed
// only when it is the user's own or the folder owner's, as the system's
// protection of such links has it, whatever the system's setting: another
// user's link there writes nothing through it.  Elsewhere any link is
// followed.
TEST(WriteFileReplacing, FollowsALinkOnlyWhereTheSystemWould)
{
    if (::geteuid() != 0) GTEST_SKIP() << "links of other users are made by the superuser";
    constexpr uid_t kOther = 65533, kFolderOwner = 65534;
    struct Case {
        const char* what;
        mode_t folderMode;
        uid_t folderOwner, linkOwner;
        bool followed;
    } cases[] = {
        {"another user's link in a sticky shared folder", 01777, 0, kOther, false},
        {"the folder owner's link in a sticky shared folder", 01777, kFolderOwner, kFolderOwner, true},
        {"the user's own link in a sticky shared folder", 01777, kFolderOwner, 0, true},
        {"another user's link in a shared folder that is not sticky", 0777, 0, kOther, true},
        {"another user's link in a sticky folder only its owner writes", 01755, 0, kOther, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteFile(dir / "victim.txt", "the user's own");
        ::chmod((dir / "victim.txt").c_str(), 0600);
        fs::create_directory(dir.path() / "shared");
        ASSERT_EQ(::chown((dir / "shared").c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::chmod((dir / "shared").c_str(), c.folderMode), 0);
        fs::create_symlink(dir / "victim.txt", dir.path() / "shared" / "tune.txt");
        ASSERT_EQ(::lchown((dir / "shared/tune.txt").c_str(), c.linkOwner, c.linkOwner), 0);
        if (c.followed) {
            EXPECT_NO_THROW(Replace(dir / "shared/tune.txt", "c d e"));
            EXPECT_EQ(ReadFile(dir / "victim.txt"), (Bytes{'c', ' ', 'd', ' ', 'e'}));
        } else {
            try {
                Replace(dir / "shared/tune.txt", "c d e");
                ADD_FAILURE() << "written through the link";
            } catch (const platform::EInOutError& e) {
                EXPECT_EQ(e.Action(), "cannot follow the link");
                EXPECT_EQ(e.Kind(), platform::ErrorKind::AccessDenied);
            }
            const std::string kept = "the user's own";
            EXPECT_EQ(ReadFile(dir / "victim.txt"), Bytes(kept.begin(), kept.end()));
        }
        EXPECT_TRUE(fs::is_symlink(dir.path() / "shared" / "tune.txt"));
        // No temporary file is left beside the link.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "shared"), fs::directory_iterator()), 1);
    }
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
    // A read-only file is never replaced, by the superuser neither.
    all.push_back({"a read-only file", "song.txt", 0});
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
