// Conversions never destroy or corrupt a file: two processes in one folder,
// links at the names the library uses, names it may not replace, a full disk,
// kill -9 at any moment, unloading the library during a job.  Each scenario
// runs in a host process of its own (safety_host.cpp) that loads the built
// library, since the host may die.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <pthread.h>
#include <random>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/folder_lock.h"
#include "platform/process.h"
#include "platform/stop.h"
#include "platform/thread.h"
#include "tests/test_util.h"

#ifndef PELMO_SAFETY_HOST_FILE
#error "PELMO_SAFETY_HOST_FILE names the host program"
#endif

extern char** environ;

namespace {

using namespace testutil;
namespace fs = std::filesystem;
using Files = std::vector<std::string>;

// Starts the host program with the library and args; returns its process id.
pid_t StartHost(const std::vector<std::string>& args)
{
    std::vector<std::string> words = {PELMO_SAFETY_HOST_FILE, PELMO_LIBRARY_FILE};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    return pid;
}

// "exit N" or "signal N": how the host ended.
std::string Ending(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return "lost";
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "exit " + std::to_string(WEXITSTATUS(status));
}

std::string RunHost(const std::vector<std::string>& args)
{
    return Ending(StartHost(args));
}

// The WAV file that text gives when it is converted alone.
Bytes MadeAlone(const std::string& text)
{
    TempDir dir;
    WriteFile(dir / "alone.txt", text);
    EXPECT_EQ(RunHost({"convert", dir / "alone.txt"}), "exit 0");
    return ReadFile(dir / "alone.wav");
}

Bytes Of(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Two voices of notes at tempo 100 and length 100 (6891 samples a note).
std::string TwoVoices(const std::string& left, const std::string& right, int repeat)
{
    std::string a = "m100t100", b = "t100";
    for (int i = 0; i < repeat; ++i) a += left, b += right;
    return a + "=" + b;
}

TEST(Safety, TwoProcessesInOneFolder)
{
    const std::string a = TwoVoices("cdefgab", "o5gabcde", 20);
    const std::string b = TwoVoices("o5+c-dr", "ec", 25);
    struct Case {
        const char* what;
        const char* first;  // the text each process converts
        const char* second;
    } cases[] = {
        {"the same text twice", "a.txt", "a.txt"},
        {"two different two-voice texts", "a.txt", "b.txt"},
    };
    const Bytes aloneA = MadeAlone(a), aloneB = MadeAlone(b);
    ASSERT_EQ(LE16(aloneA, 22), 2);
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir / "a.txt", a);
        WriteFile(dir / "b.txt", b);
        for (int round = 0; round < 4; ++round) {
            const pid_t one = StartHost({"convert", dir / c.first});
            const pid_t two = StartHost({"convert", dir / c.second});
            EXPECT_EQ(Ending(one), "exit 0") << c.what;
            EXPECT_EQ(Ending(two), "exit 0") << c.what;
            EXPECT_EQ(ReadFile(dir / "a.wav"), aloneA) << c.what << ", round " << round;
            if (std::string(c.second) == "b.txt") {
                EXPECT_EQ(ReadFile(dir / "b.wav"), aloneB) << c.what;
            }
            const Files left = dir.Files();
            EXPECT_TRUE(left == (Files{"a.txt", "a.wav", "b.txt"}) || left == (Files{"a.txt", "a.wav", "b.txt", "b.wav"}))
                << c.what << ": " << testing::PrintToString(left);
        }
    }
}

TEST(Safety, WaitingForTheFolderEndsAtAStop)
{
    TempDir dir, elsewhere;
    WriteFile(dir / "a.txt", "cde=gab");
    WriteFile(elsewhere / "b.txt", "cde=gab");
    platform::FolderLock held;
    ASSERT_TRUE(held.Acquire(dir.path().string(), {}));
    // The job waits with zorun at 1, and a stop ends the wait while the
    // folder is still held: nothing is made.
    EXPECT_EQ(RunHost({"stop", dir / "a.txt"}), "exit 0");
    EXPECT_EQ(dir.Files(), Files{"a.txt"});
    // Another folder is not held up.
    EXPECT_EQ(RunHost({"convert", elsewhere / "b.txt"}), "exit 0");
    EXPECT_TRUE(Exists(elsewhere / "b.wav"));
    held.Release();
    EXPECT_EQ(RunHost({"convert", dir / "a.txt"}), "exit 0");
    EXPECT_EQ(ReadFile(dir / "a.wav"), ReadFile(elsewhere / "b.wav"));
}

// How the host ended, or "held up" (and it is ended) when it has not ended
// by itself after a long while.
std::string EndingWithin(pid_t pid, std::chrono::seconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return "held up";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                               : "exit " + std::to_string(WEXITSTATUS(status));
}

TEST(Safety, LocksOfOtherUsersHoldNothingUp)
{
    // Another user ("nobody" when the test runs as root) who may read the
    // folder holds every lock it can take on it and on the files there.
    TempDir dir;
    chmod(dir.path().c_str(), 0755);
    WriteFile(dir / "a.txt", "cde=gab");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t other = fork();
    if (other == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
        const int text = open((dir / "a.txt").c_str(), O_RDONLY);
        if (folder < 0 || flock(folder, LOCK_EX) != 0 || text < 0 || flock(text, LOCK_EX) != 0) _exit(4);
        if (write(ready[1], "r", 1) != 1) _exit(5);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the other user took no lock";
    close(ready[0]);
    const std::string ended = EndingWithin(StartHost({"convert", dir / "a.txt"}), std::chrono::seconds(60));
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
    EXPECT_EQ(ended, "exit 0");
    EXPECT_EQ(LE16(ReadFile(dir / "a.wav"), 22), 2);
}

TEST(Safety, LinksAreNeverWrittenThrough)
{
    const std::string text = "cde=gab";
    const Bytes stereo = MadeAlone(text);
    enum Result { NoWav, Stereo };
    struct Case {
        const char* link;
        Result result;
        bool linkStays;  // a working name held by a link fails the job; a WAV name's link is replaced
    } cases[] = {
        {"song.dat", NoWav, true},   {"zowavS.dat", NoWav, true}, {"zoplus.wav", NoWav, true},
        {"song.wav", Stereo, false}, {"zowavS.wav", NoWav, true},
    };
    for (const auto& c : cases) {
        for (bool dangling : {false, true}) {
            TempDir dir, outside;
            const std::string what = std::string(c.link) + (dangling ? ", dangling" : "");
            WriteFile(dir / "song.txt", text);
            if (!dangling) WriteFile(outside / "target", "not yours");
            fs::create_symlink(outside.path() / "target", dir.path() / c.link);
            EXPECT_EQ(RunHost({"convert", dir / "song.txt"}), "exit 0") << what;
            EXPECT_EQ(outside.Files(), dangling ? Files{} : Files{"target"}) << what;
            if (!dangling) {
                EXPECT_EQ(ReadFile(outside / "target"), Of("not yours")) << what;
            }
            EXPECT_EQ(fs::is_symlink(dir.path() / c.link), c.linkStays) << what;
            Files expected = {"song.txt"};
            if (c.result != NoWav) expected.push_back("song.wav");
            if (c.linkStays) expected.push_back(c.link);
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(dir.Files(), expected) << what;
            if (c.result != NoWav) {
                EXPECT_EQ(ReadFile(dir / "song.wav"), stereo) << what;
            }
        }
    }
}

TEST(Safety, WavNameThatMayNotBeReplaced)
{
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        std::function<bool(const std::string&)> unchanged;
    } cases[] = {
        {"a read-only file",
         [](const std::string& p) {
             WriteFile(p, "from before");
             chmod(p.c_str(), 0444);
         },
         [](const std::string& p) { return ReadFile(p) == Of("from before"); }},
        {"a FIFO", [](const std::string& p) { mkfifo(p.c_str(), 0644); },
         [](const std::string& p) { return fs::is_fifo(p); }},
        {"a folder", [](const std::string& p) { fs::create_directory(p); },
         [](const std::string& p) { return fs::is_directory(p) && fs::is_empty(p); }},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir / "song.txt", "cde=gab");
        c.make(dir / "song.wav");
        EXPECT_EQ(RunHost({"convert", dir / "song.txt"}), "exit 0") << c.what;
        EXPECT_TRUE(c.unchanged(dir / "song.wav")) << c.what;
        EXPECT_EQ(dir.Files(), (Files{"song.txt", "song.wav"})) << c.what;
    }
}

TEST(Safety, FullDiskLeavesTheOldWav)
{
    // Two voices of 50 notes: 344550 samples each.
    const std::string text = TwoVoices("c", "g", 50);
    const std::size_t voice = 344550;
    ASSERT_EQ(MadeAlone(text).size(), 44 + 2 * voice);
    struct Case {
        const char* what;
        std::size_t limit;
        Bytes result;
    } cases[] = {
        {"while the raw samples are written", voice / 2, Of("from before")},
        {"while the first voice is wrapped", voice + 20, Of("from before")},
        {"while the voices are merged", voice + voice / 2, Of("from before")},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir / "song.txt", text);
        WriteFile(dir / "song.wav", "from before");
        EXPECT_EQ(RunHost({"convert", dir / "song.txt", std::to_string(c.limit)}), "exit 0") << c.what;
        EXPECT_EQ(ReadFile(dir / "song.wav"), c.result) << c.what;
        EXPECT_EQ(dir.Files(), (Files{"song.txt", "song.wav"})) << c.what;
    }
}

TEST(Safety, KillAtAnyMomentLeavesTheOldWavOrAWholeOne)
{
    const std::string longVoice = "t100" + std::string(200, 'c');
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"one voice", "m050" + longVoice + longVoice},
        {"two voices", "m100" + longVoice + "=" + longVoice},
    };
    const Bytes old = Of("from before");
    for (const auto& c : cases) {
        const Bytes whole = MadeAlone(c.text);
        TempDir dir;
        WriteFile(dir / "song.txt", c.text);
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(RunHost({"convert", dir / "song.txt"}), "exit 0");
        const auto took = std::chrono::steady_clock::now() - begin;

        // Moments spread over a whole conversion, and the moments right after
        // each step that shows in the folder.
        using Elapsed = std::chrono::steady_clock::duration;
        std::vector<std::pair<std::string, std::function<bool(Elapsed)>>> moments;
        for (int k = 0; k < 6; ++k)
            moments.emplace_back("at " + std::to_string(k) + "/6", [=](Elapsed e) { return e >= took * k / 6; });
        for (const char* part : {"song.dat", ".tmp", "zowavS.dat", "zoplus.wav"}) {
            moments.emplace_back(std::string("once ") + part + " is seen", [&dir, part](Elapsed) {
                for (const auto& f : dir.Files())
                    if (f.find(part) != std::string::npos) return true;
                return false;
            });
        }
        moments.emplace_back("once song.wav has changed", [&dir](Elapsed) {
            std::error_code ec;
            return fs::file_size(dir.path() / "song.wav", ec) != 11;
        });
        // And 20 moments at random.
        std::mt19937 random(7);
        for (int k = 0; k < 20; ++k) {
            const Elapsed at = took * static_cast<long>(random() % 1000) / 1000;
            moments.emplace_back("at random", [at](Elapsed e) { return e >= at; });
        }

        for (const auto& [when, reached] : moments) {
            for (const auto& f : dir.Files())
                if (f != "song.txt") fs::remove(dir.path() / f);
            WriteFile(dir / "song.wav", old);
            const pid_t host = StartHost({"convert", dir / "song.txt"});
            const auto start = std::chrono::steady_clock::now();
            int status = 0;
            pid_t ended = 0;
            while (!reached(std::chrono::steady_clock::now() - start) && (ended = waitpid(host, &status, WNOHANG)) == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            std::string ending = "ended by itself";
            if (ended == 0) {
                kill(host, SIGKILL);
                ending = Ending(host);
            }
            const Bytes wav = ReadFile(dir / "song.wav");
            EXPECT_TRUE(wav == old || wav == whole)
                << c.what << ", killed " << when << " (" << ending << "): " << wav.size() << " bytes";
        }
        // Killed once a working WAV file shows: that file is left behind ...
        const pid_t host = StartHost({"convert", dir / "song.txt"});
        auto tmpSeen = [&dir] {
            for (const auto& f : dir.Files())
                if (f.ends_with(".tmp")) return true;
            return false;
        };
        while (!tmpSeen() && waitpid(host, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        kill(host, SIGKILL);
        Ending(host);
        EXPECT_TRUE(tmpSeen()) << c.what;
        // ... and whatever an interrupted job left, the next one runs, is
        // whole and removes it.
        EXPECT_EQ(RunHost({"convert", dir / "song.txt"}), "exit 0");
        EXPECT_EQ(ReadFile(dir / "song.wav"), whole) << c.what;
        EXPECT_EQ(dir.Files(), (Files{"song.txt", "song.wav"})) << c.what;
    }
}

TEST(Safety, UnloadingDuringAJobKeepsTheHostAlive)
{
    TempDir dir;
    WriteFile(dir / "long.txt", "m001t100" + std::string(200, 'c'));  // 62.5 s a note
    WriteFile(dir / "other.txt", "c");
    EXPECT_EQ(RunHost({"unload", dir / "long.txt", dir / "long.dat", dir / "other.txt"}), "exit 0");
    EXPECT_FALSE(Exists(dir / "other.wav"));
    // The stopped job left nothing behind.
    EXPECT_EQ(dir.Files(), (Files{"long.txt", "other.txt"}));
}

// Ctrl+C and SIGTERM reach the program's own thread, never a worker busy
// with samples (where a sanitizer's runtime, for one, holds a signal until
// the worker next calls the system); a program started from any thread
// gets them all the same.
TEST(StopRequests, StayWithTheThreadsThatWereThere)
{
    auto blocked = [] {
        sigset_t mask;
        pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        return std::make_pair(sigismember(&mask, SIGINT) == 1, sigismember(&mask, SIGTERM) == 1);
    };
    const auto before = blocked();
    ASSERT_EQ(before, std::make_pair(false, false));

    struct Worker : platform::WorkerThread {
        std::promise<std::pair<bool, bool>> seen;
        std::function<std::pair<bool, bool>()> look;
        void Work() override { seen.set_value(look()); }
    } worker;
    worker.look = blocked;
    auto seen = worker.seen.get_future();
    worker.Start();
    EXPECT_EQ(seen.get(), std::make_pair(true, true));
    EXPECT_EQ(blocked(), before);

    std::promise<int> ended;
    {
        const platform::NewThreadsLeaveStops leave;
        // Perl, unlike a shell, keeps the signal mask it was given: it ends
        // with 1 when SIGINT (bit 2) or SIGTERM (bit 15) is blocked in it.
        platform::StartProgram("perl", {"-ne", "exit(hex($1) & 0x4002 ? 1 : 0) if /^SigBlk:\\s*(\\S+)/", "/proc/self/status"},
                               [&ended](bool started, int status) { ended.set_value(started ? status : -1); });
    }
    EXPECT_EQ(ended.get_future().get(), 0) << "the program was started with SIGINT or SIGTERM blocked";
}

}  // namespace
