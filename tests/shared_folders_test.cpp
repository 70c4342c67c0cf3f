// The converter in folders it shares: a neighbour who swaps the text's
// folder for a link to the user's own folder while conversions run, and two
// runs of the user's in one folder at once.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/test_util.h"

namespace {

using namespace testutil;
namespace fs = std::filesystem;

struct Launch {
    uid_t uid = 0;  // 0: as the test itself
    std::vector<std::string> env;
    std::string dir;
    std::string errPath;
};

// Starts program with args as the run says; its process id.
pid_t Start(const std::string& program, const std::vector<std::string>& args, const Launch& run)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = open(run.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int null = open("/dev/null", O_WRONLY);
        if (err < 0 || null < 0) _exit(125);
        dup2(null, 1);
        dup2(err, 2);
        if (run.uid != 0 && (setgroups(0, nullptr) != 0 || setgid(run.uid) != 0 || setuid(run.uid) != 0)) _exit(124);
        if (chdir(run.dir.c_str()) != 0) _exit(126);
        for (const auto& e : run.env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

int Wait(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string Text(const std::string& path)
{
    const Bytes b = ReadFile(path);
    return std::string(b.begin(), b.end());
}

// Every file under folder, by its path, with its bytes (a link as its target).
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string p = entry.path().string();
        files[p] = entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string()
                   : entry.is_regular_file() ? Text(p)
                                             : "(folder)";
    }
    return files;
}

TEST(SharedFolders, AFolderSwappedDuringConversionsWritesNothingElsewhere)
{
    if (geteuid() != 0) GTEST_SKIP() << "acting as the user and a hostile neighbour takes root to change users";
    constexpr uid_t kUser = 64017, kNeighbour = 65534;
    TempDir root;
    fs::permissions(root.path(), fs::perms(0755));
    // The user's home with the folder the neighbour aims at, and the user's
    // runtime folder.
    const fs::path home = root.path() / "home", victim = home / "victim", run = root.path() / "run";
    fs::create_directories(victim);
    fs::create_directory(run);
    WriteFile((victim / "song.wav").string(), "the user's own sound");
    WriteFile((victim / "song.mld").string(), "the user's own ringtone");
    WriteFile((victim / "notes.txt").string(), "c d e");
    for (const fs::path& p : {home, victim, run, victim / "song.wav", victim / "song.mld", victim / "notes.txt"})
        ASSERT_EQ(chown(p.c_str(), kUser, kUser), 0);
    fs::permissions(run, fs::perms(0700));
    // The neighbour's folder, open to all: "sub" with a text, and a link to
    // the user's folder; the neighbour swaps the two names over and over.
    const fs::path shared = root.path() / "shared";
    fs::create_directories(shared / "sub");
    WriteFile((shared / "sub/song.txt").string(), "t010cdefgab=gab");
    fs::create_directory_symlink(victim, shared / "link");
    for (const fs::path& p : {shared, shared / "sub", shared / "sub/song.txt"}) {
        ASSERT_EQ(chown(p.c_str(), kNeighbour, kNeighbour), 0);
        fs::permissions(p, fs::perms(p == shared / "sub/song.txt" ? 0644 : 0777));
    }
    ASSERT_EQ(lchown((shared / "link").c_str(), kNeighbour, kNeighbour), 0);
    // A copy of the converter everybody may run.
    const std::string program = (root.path() / "pelmo").string();
    fs::copy_file(PELMO_CONVERTER_FILE, program);
    fs::permissions(program, fs::perms(0755));
    const auto before = Snapshot(home);

    const pid_t swapper = fork();
    if (swapper == 0) {
        if (setgid(kNeighbour) != 0 || setuid(kNeighbour) != 0) _exit(3);
        const int dir = open(shared.c_str(), O_RDONLY | O_DIRECTORY);
        for (;;) renameat2(dir, "sub", dir, "link", RENAME_EXCHANGE);
    }
    Launch as{kUser, {"XDG_RUNTIME_DIR=" + run.string(), "HOME=" + home.string()}, root.path().string(),
           (run / "err").string()};
    int converted = 0, failed = 0;
    for (int i = 0; i < 200; ++i) {
        const int status = Wait(Start(program, {"-q", "--midi", (shared / "sub/song.txt").string()}, as));
        const std::string err = Text(as.errPath);
        if (status == 0) {
            ++converted;
        } else {
            ++failed;
            // A run that fails says why.
            EXPECT_EQ(status, 1) << err;
            EXPECT_FALSE(err.empty());
        }
    }
    kill(swapper, SIGKILL);
    Wait(swapper);
    // The user's folder is as it was, byte for byte, with nothing added.
    EXPECT_EQ(Snapshot(home), before);
    std::printf("%d of 200 conversions made their files, %d failed with their reason\n", converted, failed);
}

TEST(SharedFolders, TwoRunsInOneFolderMakeEveryFile)
{
    constexpr int kTexts = 40, kRounds = 5;
    TempDir dir, errs;
    std::vector<std::string> names[2];
    for (int i = 0; i < kTexts; ++i)
        for (int r = 0; r < 2; ++r) {
            const std::string name = std::string(r == 0 ? "a" : "b") + std::to_string(i);
            WriteFile(dir / (name + ".txt"), "t020cdefgab=egab");
            names[r].push_back(name);
        }
    for (int round = 0; round < kRounds; ++round) {
        pid_t pids[2];
        for (int r = 0; r < 2; ++r) {
            std::vector<std::string> args = {"-q", "--midi"};
            for (const auto& n : names[r]) args.push_back(n + ".txt");
            pids[r] = Start(PELMO_CONVERTER_FILE, args, {0, {}, dir.path().string(), errs / ("err" + std::to_string(r))});
        }
        for (int r = 0; r < 2; ++r) {
            EXPECT_EQ(Wait(pids[r]), 0) << "round " << round << ": " << Text(errs / ("err" + std::to_string(r)));
        }
        // Every file made, and nothing else left.
        std::vector<std::string> expected;
        for (const auto& list : names)
            for (const auto& n : list)
                for (const char* ext : {".mid", ".mld", ".txt", ".wav"}) expected.push_back(n + ext);
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(dir.Files(), expected) << "round " << round;
    }
}

}  // namespace
