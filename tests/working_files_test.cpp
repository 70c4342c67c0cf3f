// The files a job works with: a file of the user's under a working name is
// never emptied or deleted, leftovers of killed jobs are removed, and a text
// that is itself one of the job's files (through a link) is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/io.h"
#include "platform/working_files.h"
#include "tests/test_util.h"

namespace {

using namespace testutil;
namespace fs = std::filesystem;
using Files = std::vector<std::string>;

Bytes Of(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// A working file as a killed run leaves it: made and marked by a process
// that has ended since.
void MakeLeftover(const std::string& path)
{
    const pid_t pid = fork();
    if (pid == 0) {
        platform::BinaryFile f;
        if (!f.CreateNewWorking(path)) _exit(1);
        f.Write("left", 4);
        f.Close();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << path;
}

// The mark on path, as its owner may read it.
std::string MarkOf(const std::string& path)
{
    char value[256];
    const ssize_t n = getxattr(path.c_str(), "user.pelmo.working", value, sizeof value);
    return n > 0 ? std::string(value, static_cast<std::size_t>(n)) : std::string();
}

TEST(WorkingFiles, UsersFileUnderAWorkingNameStays)
{
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"r.dat", "cde"},        {"r.dat", "cde=gab"},    {"zowavS.dat", "cde=gab"},
        {"zowavS.wav", "cde=gab"}, {"zoplus.wav", "cde=gab"},
    };
    for (const auto& c : cases) {
        for (bool hardLink : {false, true}) {
            TempDir dir;
            WriteFile(dir / "r.txt", c.text);
            WriteFile(dir / "r.wav", "older");
            const std::string mine = hardLink ? dir / "mine" : dir / c.name;
            WriteFile(mine, "my own results");
            if (hardLink) fs::create_hard_link(mine, dir / c.name);
            Convert(dir / "r.txt");
            const std::string what = std::string(c.name) + (hardLink ? " (hard link)" : "") + ", " + c.text;
            EXPECT_EQ(ReadFile(dir / c.name), Of("my own results")) << what;
            EXPECT_EQ(ReadFile(dir / "r.wav"), Of("older")) << what;
            Files expected = {"r.txt", "r.wav", c.name};
            if (hardLink) expected.push_back("mine");
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(dir.Files(), expected) << what;
        }
    }
}

TEST(WorkingFiles, LeftoversOfOursAreRemovedOthersStay)
{
    TempDir dir;
    WriteFile(dir / "a.txt", "cde=gab");
    for (const char* name : {"zo12AB.tmp", "a.dat", "zowavS.dat", "zowavS.wav", "zoplus.wav", "b.mid.part", "c.dat"})
        MakeLeftover(dir / name);
    // Files of the user's under the same patterns, and one of ours that a
    // running program holds.
    WriteFile(dir / "zo0001.tmp", "mine");
    WriteFile(dir / "notes.part", "mine");
    platform::BinaryFile held;
    ASSERT_TRUE(held.CreateNewWorking(dir / "d.mld.part"));
    Convert(dir / "a.txt");
    EXPECT_EQ(dir.Files(), (Files{"a.txt", "a.wav", "d.mld.part", "notes.part", "zo0001.tmp"}));
    EXPECT_EQ(LE16(ReadFile(dir / "a.wav"), 22), 2);
    // The finished WAV file is the user's: it carries no mark.
    EXPECT_EQ(platform::InspectName(dir / "a.wav"), platform::NameHolder::UsersFile);
}

// Sets the working mark on path: as another user ("nobody" when the test runs
// as root) where others may write the file, else as the user.
bool ForgeMark(const std::string& path, bool asOther, const std::string& mark = "1")
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (asOther && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        _exit(setxattr(path.c_str(), "user.pelmo.working", mark.data(), mark.size(), 0) == 0 ? 0 : 1);
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(WorkingFiles, ForgedMarksRemoveNothing)
{
    // Files under working names in a shared folder (sticky, open to all),
    // each marked: the user's, writable by all, marked by another user; the
    // user's own under modes that working files do not have; a file of
    // another user's.
    struct Case {
        const char* name;
        mode_t mode;
        bool othersFile;
    } cases[] = {
        {"results.dat", 0666, false}, {"r.dat", 0644, false},     {"zoplus.wav", 0640, false},
        {"zowavS.wav", 0666, false},  {"zo1234.tmp", 0600, true}, {"b.mid.part", 0666, true},
    };
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
    WriteFile(dir / "a.txt", "cde");
    Files expected = {"a.txt", "a.wav"};
    for (const auto& c : cases) {
        WriteFile(dir / c.name, "mine");
        ASSERT_EQ(chmod((dir / c.name).c_str(), c.mode), 0);
        if (c.othersFile) {
            if (geteuid() != 0) continue;
            ASSERT_EQ(chown((dir / c.name).c_str(), 65534, 65534), 0);
        }
        expected.push_back(c.name);
        const bool forged = ForgeMark(dir / c.name, (c.mode & 0002) != 0);
        ASSERT_TRUE(forged) << c.name;
        EXPECT_EQ(platform::InspectName(dir / c.name), platform::NameHolder::UsersFile) << c.name;
    }
    Convert(dir / "a.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.Files(), expected);
    for (const auto& c : cases) {
        if (Exists(dir / c.name)) {
            EXPECT_EQ(ReadFile(dir / c.name), Of("mine")) << c.name;
        }
    }
}

TEST(WorkingFiles, OnlyTheRecordOfAnEndedRunProvesALeftover)
{
    // Even the true mark of an ended run, set on another file (by another
    // user while the file was open to all, then closed with chmod), or kept
    // on a copy restored by hand, proves nothing: the run's record lists the
    // files it made, not their names.
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
    WriteFile(dir / "a.txt", "cde");
    MakeLeftover(dir / "model.dat");
    const std::string mark = MarkOf(dir / "model.dat");
    ASSERT_EQ(mark.size(), 32u);
    struct Case {
        const char* name;
        bool byOther;      // else a copy restored by the user, mark and all
        bool publicMark;   // the mark of earlier versions, which anybody knew
    } cases[] = {{"keep.dat", true, false},
                 {"keep.part", true, false},
                 {"zoABCD.tmp", true, true},
                 {"copy.dat", false, false}};
    for (const auto& c : cases) {
        WriteFile(dir / c.name, "mine");
        ASSERT_EQ(chmod((dir / c.name).c_str(), c.byOther ? 0666 : 0600), 0);
        ASSERT_TRUE(ForgeMark(dir / c.name, c.byOther, c.publicMark ? "1" : mark)) << c.name;
        ASSERT_EQ(chmod((dir / c.name).c_str(), 0600), 0);
        EXPECT_EQ(platform::InspectName(dir / c.name), platform::NameHolder::UsersFile) << c.name;
    }
    Convert(dir / "a.txt");
    // The true leftover went; everything else stayed as it was.
    EXPECT_EQ(dir.Files(), (Files{"a.txt", "a.wav", "copy.dat", "keep.dat", "keep.part", "zoABCD.tmp"}));
    for (const auto& c : cases) EXPECT_EQ(ReadFile(dir / c.name), Of("mine")) << c.name;
}

TEST(WorkingFiles, ARunningNeighboursFilesAreNeverSwept)
{
    // Another run made a working file and closed it (a finished MLD file
    // waiting for its rename): while that run lives the file is its own.
    TempDir dir;
    WriteFile(dir / "a.txt", "cde");
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        platform::BinaryFile f;
        const bool made = f.CreateNewWorking(dir / "b.mld.part");
        if (made) f.Close();
        char c = made ? 'y' : 'n';
        if (write(toParent[1], &c, 1) != 1) _exit(2);
        _exit(read(toChild[0], &c, 1) == 1 ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    EXPECT_EQ(platform::InspectName(dir / "b.mld.part"), platform::NameHolder::Busy);
    Convert(dir / "a.txt");
    EXPECT_TRUE(Exists(dir / "b.mld.part"));
    ASSERT_EQ(write(toChild[1], "x", 1), 1);
    int status = 0;
    waitpid(pid, &status, 0);
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(fd);
    // Its run over, it is a leftover, and the next conversion takes it away.
    EXPECT_EQ(platform::InspectName(dir / "b.mld.part"), platform::NameHolder::Leftover);
    Convert(dir / "a.txt");
    EXPECT_EQ(dir.Files(), (Files{"a.txt", "a.wav"}));
}

TEST(WorkingFiles, MadeFilesTakeTheUsersPermissions)
{
    // Working files are the user's alone; the finished file opens as the
    // user's umask has it.
    TempDir dir;
    WriteFile(dir / "a.txt", "cde=gab");
    const mode_t old = umask(027);
    platform::BinaryFile held;
    ASSERT_TRUE(held.CreateNewWorking(dir / "zo1.tmp"));
    Convert(dir / "a.txt");
    umask(old);
    struct stat st {};
    ASSERT_EQ(stat((dir / "zo1.tmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((dir / "a.wav").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(WorkingFiles, TextThatIsOneOfTheJobsFilesIsRefused)
{
    struct Case {
        const char* text;    // the name given
        const char* target;  // the file it is a link to
        bool hard;
    } cases[] = {
        {"song.txt", "song.wav", false}, {"x.txt", "x.dat", false},     {"x.txt", "x.dat", true},
        {"y.txt", "zowavS.wav", false},  {"y.txt", "zoplus.wav", true}, {"t.txt", "zo1234.tmp", false},
        {"u.txt", "sub/u.WAV", false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        fs::create_directory(dir.path() / "sub");
        const std::string text = "cde=gab";
        WriteFile(dir / c.target, text);
        if (c.hard)
            fs::create_hard_link(dir / c.target, dir / c.text);
        else
            fs::create_symlink(dir / c.target, dir / c.text);
        const Files before = dir.Files();
        Convert(dir / c.text);
        const std::string what = std::string(c.text) + " -> " + c.target;
        EXPECT_EQ(ReadFile(dir / c.target), Of(text)) << what;
        EXPECT_EQ(dir.Files(), before) << what;
    }
}

TEST(WorkingFiles, NameInspection)
{
    TempDir dir;
    using platform::NameHolder;
    WriteFile(dir / "plain", "x");
    MakeLeftover(dir / "left");
    platform::BinaryFile held;
    ASSERT_TRUE(held.CreateNewWorking(dir / "busy"));
    fs::create_symlink(dir / "left", dir / "link");
    fs::create_directory(dir.path() / "folder");
    EXPECT_EQ(platform::InspectName(dir / "none"), NameHolder::Nothing);
    EXPECT_EQ(platform::InspectName(dir / "plain"), NameHolder::UsersFile);
    EXPECT_EQ(platform::InspectName(dir / "left"), NameHolder::Leftover);
    EXPECT_EQ(platform::InspectName(dir / "busy"), NameHolder::Busy);
    EXPECT_EQ(platform::InspectName(dir / "link"), NameHolder::Link);
    EXPECT_EQ(platform::InspectName(dir / "folder"), NameHolder::NoPlainFile);
    // A working file is made only where nothing or a leftover lies.
    platform::BinaryFile f;
    EXPECT_NO_THROW(f.CreateWorking(dir / "left"));
    f.Close();
    EXPECT_THROW(f.CreateWorking(dir / "plain"), platform::EInOutError);
    EXPECT_THROW(f.CreateWorking(dir / "busy"), platform::EInOutError);
    EXPECT_EQ(ReadFile(dir / "plain"), Of("x"));
}

}  // namespace
