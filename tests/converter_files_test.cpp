// The converter and the user's files: a text that is one of the files a
// conversion writes is refused, a pipe never hangs it, a stop keeps the WAV
// file from before and writes no MLD file, and every failure names its
// real cause.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

#include "formats/output.h"
#include "platform/folder_lock.h"
#include "platform/working_files.h"
#include "tests/program_run.h"
#include "tests/test_util.h"

namespace {

using namespace testutil;
namespace fs = std::filesystem;
using Files = std::vector<std::string>;

Ran Pelmo(const std::vector<std::string>& args, const std::string& dir)
{
    std::vector<std::string> argv = {PELMO_CONVERTER_FILE};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, dir);
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

Bytes Of(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

TEST(ConverterFiles, LinkedTextsAreRefusedAndKept)
{
    struct Case {
        std::vector<std::string> args;
        const char* text;
        const char* target;
        bool hard;
    } cases[] = {
        {{"song.txt"}, "song.txt", "song.wav", false},
        {{"tune.txt"}, "tune.txt", "tune.mld", false},
        {{"x.txt"}, "x.txt", "x.dat", false},
        {{"--midi", "m.txt"}, "m.txt", "m.mid", false},
        {{"h.txt"}, "h.txt", "h.mld", true},
        {{"--midi", "k.txt"}, "k.txt", "k.mid.part", true},
        {{"z.txt"}, "z.txt", "zoplus.wav", true},
        {{"w.txt"}, "w.txt", "elsewhere.WAV", false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir / c.target, "cde=gab");
        if (c.hard)
            fs::create_hard_link(dir / c.target, dir / c.text);
        else
            fs::create_symlink(c.target, dir.path() / c.text);
        const Files before = dir.Files();
        const Ran r = Pelmo(c.args, dir.path().string());
        const std::string what = std::string(c.text) + " -> " + c.target;
        EXPECT_EQ(r.status, 1) << what;
        EXPECT_TRUE(Has(r.err, "refused") || Has(r.err, "so that it is never overwritten")) << what << ": " << r.err;
        EXPECT_EQ(ReadFile(dir / c.target), Of("cde=gab")) << what;
        EXPECT_EQ(dir.Files(), before) << what;
    }
}

TEST(ConverterFiles, OutputsKeepTheTextsName)
{
    // "Theme.txt" beside "theme.txt" and a MIDI file of the user's: each
    // text makes its own files, nothing of the other's is replaced.
    TempDir dir;
    WriteFile(dir / "theme.txt", "cdefg");
    WriteFile(dir / "Theme.txt", "o5cdefg=o3c");
    ASSERT_EQ(Pelmo({"theme.txt"}, dir.path().string()).status, 0);
    WriteFile(dir / "theme.mid", "the user's own");
    const Bytes wav = ReadFile(dir / "theme.wav"), mld = ReadFile(dir / "theme.mld");
    const Ran r = Pelmo({"--midi", "Theme.txt"}, dir.path().string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.Files(), (Files{"Theme.mid", "Theme.mld", "Theme.txt", "Theme.wav", "theme.mid", "theme.mld",
                                  "theme.txt", "theme.wav"}));
    EXPECT_EQ(ReadFile(dir / "theme.wav"), wav);
    EXPECT_EQ(ReadFile(dir / "theme.mld"), mld);
    EXPECT_EQ(ReadFile(dir / "theme.mid"), Of("the user's own"));
    EXPECT_EQ(LE16(ReadFile(dir / "Theme.wav"), 22), 2);
    // A Shift-JIS name keeps its bytes: "テスト" holds an "X" as a second byte.
    const std::string sjis = "\x83\x65\x83\x58\x83\x67";
    WriteFile(dir / (sjis + ".txt"), "cde");
    EXPECT_EQ(Pelmo({sjis + ".txt"}, dir.path().string()).status, 0);
    EXPECT_TRUE(Exists(dir / (sjis + ".wav")));
    EXPECT_TRUE(Exists(dir / (sjis + ".mld")));
}

TEST(ConverterFiles, AWaitForAnotherConversionIsNamed)
{
    // Another conversion of the user's holds the folder: the converter says
    // that it waits, and goes on once the folder is free.
    TempDir dir, outputs;
    WriteFile(dir / "a.txt", "cde");
    platform::FolderLock other;
    ASSERT_TRUE(other.Acquire(dir.path().string(), {}));
    const std::string errPath = outputs / "err";
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        execl(PELMO_CONVERTER_FILE, PELMO_CONVERTER_FILE, (dir / "a.txt").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    auto told = [&] {
        const Bytes e = ReadFile(errPath);
        return Has(std::string(e.begin(), e.end()), "waiting for another conversion in \"" + dir.path().string() + "\"");
    };
    for (int i = 0; i < 3000 && !told(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(told());
    EXPECT_FALSE(Exists(dir / "a.wav"));
    other.Release();
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(Exists(dir / "a.wav"));
}

TEST(ConverterFiles, PartFilesAreWorkingFiles)
{
    // Held while written, so no conversion beside takes it for a leftover;
    // the finished file is the user's, unmarked.
    TempDir dir;
    using platform::NameHolder;
    {
        formats::ReplacingFile out(dir / "a.mid");
        out.Put({1, 2, 3});
        EXPECT_EQ(platform::InspectName(dir / "a.mid.part"), NameHolder::Busy);
        out.Commit();
    }
    EXPECT_EQ(platform::InspectName(dir / "a.mid"), NameHolder::UsersFile);
    EXPECT_EQ(dir.Files(), Files{"a.mid"});
}

TEST(ConverterFiles, PipeOrDeviceIsRefusedAtOnce)
{
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "fifo.txt").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", dir.path() / "zero.txt");
    for (const char* name : {"fifo.txt", "zero.txt"}) {
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl(PELMO_CONVERTER_FILE, PELMO_CONVERTER_FILE, (dir / name).c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // It ends by itself at once; if not, SIGINT must end it within 2 s.
        int status = 0;
        pid_t ended = 0;
        for (int i = 0; i < 200 && (ended = waitpid(pid, &status, WNOHANG)) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (ended == 0) {
            kill(pid, SIGINT);
            for (int i = 0; i < 200 && (ended = waitpid(pid, &status, WNOHANG)) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (ended == 0) kill(pid, SIGKILL), waitpid(pid, &status, 0);
            ADD_FAILURE() << name << " was opened and waited on";
            continue;
        }
        ASSERT_TRUE(WIFEXITED(status)) << name;
        EXPECT_EQ(WEXITSTATUS(status), 1) << name;
    }
    const Ran r = Pelmo({"fifo.txt"}, dir.path().string());
    EXPECT_TRUE(Has(r.err, "fifo.txt\" is no regular file")) << r.err;
    EXPECT_EQ(dir.Files(), (Files{"fifo.txt", "zero.txt"}));
}

// A MIDI file of one note.
std::string OneNoteMidi()
{
    const std::string header("MThd\0\0\0\6\0\0\0\1\0\x60MTrk", 18);
    return header + std::string("\0\0\0\x0c\0\x90\x3c\x40\x60\x80\x3c\0\0\xff\x2f\0", 16);
}

// Every output is a plain file: a pipe (nobody reading it), a folder or a
// device under an output's name is refused before anything is written, and
// at once.
TEST(ConverterFiles, OutputsAreOnlyPlainFiles)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string name;  // what is made under the name
        enum { Fifo, Folder, DeviceLink } kind;
    } cases[] = {
        {"a pipe at the WAV file", {"s.txt"}, "s.wav", Case::Fifo},
        {"a folder at the WAV file", {"s.txt"}, "s.wav", Case::Folder},
        {"a folder at the MLD file", {"s.txt"}, "s.mld", Case::Folder},
        {"a pipe at the MIDI file", {"--midi", "s.txt"}, "s.mid", Case::Fifo},
        {"a pipe at the text --import writes", {"--import", "t.mid", "-o", "tune.txt"}, "tune.txt", Case::Fifo},
        {"a device at the text --import writes", {"--import", "t.mid", "-o", "tune.txt"}, "tune.txt",
         Case::DeviceLink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteFile(dir / "s.txt", "cde");
        WriteFile(dir / "t.mid", OneNoteMidi());
        if (c.kind == Case::Fifo) {
            ASSERT_EQ(mkfifo((dir / c.name).c_str(), 0666), 0);
        }
        if (c.kind == Case::Folder) fs::create_directory(dir.path() / c.name);
        if (c.kind == Case::DeviceLink) fs::create_symlink("/dev/null", dir.path() / c.name);
        const auto before = dir.Files();
        const auto start = std::chrono::steady_clock::now();
        const Ran r = Pelmo(c.args, dir.path().string());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(Has(r.err, c.name)) << r.err;
        EXPECT_EQ(dir.Files(), before);
    }
}

// A text larger than the editor takes is refused before it is read, with
// its size and the limit.
TEST(ConverterFiles, ATextLargerThanTheEditorTakesIsRefused)
{
    TempDir dir;
    WriteFile(dir / "large.txt", "");
    fs::resize_file(dir / "large.txt", 64 * 1024 * 1024 + 1);
    const Ran r = Pelmo({"large.txt"}, dir.path().string());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "the text is 67 108 865 bytes, larger than a text may be (67 108 864 bytes)")) << r.err;
    EXPECT_EQ(dir.Files(), Files{"large.txt"});
}

// Runs the converter with args in dir as the user uid (root may write
// anywhere); its standard error goes to err.
int RunConverterAs(uid_t uid, const std::vector<std::string>& args, const std::string& dir, std::string& err,
                   const TempDir& outputs)
{
    const std::string program = outputs / "pelmo";
    fs::copy_file(PELMO_CONVERTER_FILE, program, fs::copy_options::overwrite_existing);
    fs::permissions(program, fs::perms(0755));
    fs::permissions(outputs.path(), fs::perms(0755));
    const std::string errPath = outputs / "err";
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        dup2(fd, 2);
        if (setgid(uid) != 0 || setuid(uid) != 0 || chdir(dir.c_str()) != 0) _exit(3);
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const Bytes e = ReadFile(errPath);
    err.assign(e.begin(), e.end());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Two users and a folder they share (sticky, everybody may write): the
// other user's link planted under the name -o gives is never written
// through, whatever the system's own setting for such links; the user's own
// link is.
TEST(ConverterFiles, ImportNeverWritesThroughAnotherUsersLink)
{
    if (geteuid() != 0) GTEST_SKIP() << "two users are made by the superuser";
    constexpr uid_t kUser = 65534, kOther = 65533;
    for (const uid_t linkOwner : {kOther, kUser}) {
        SCOPED_TRACE(linkOwner == kUser ? "the user's own link" : "the other user's link");
        TempDir dir, outputs;
        fs::permissions(dir.path(), fs::perms(0755));
        fs::create_directory(dir.path() / "home");
        WriteFile(dir / "home/victim", "the user's own");
        WriteFile(dir / "home/s.mid", OneNoteMidi());
        ASSERT_EQ(chown((dir / "home").c_str(), kUser, kUser), 0);
        ASSERT_EQ(chown((dir / "home/victim").c_str(), kUser, kUser), 0);
        ASSERT_EQ(chmod((dir / "home/victim").c_str(), 0600), 0);
        fs::create_directory(dir.path() / "shared");
        ASSERT_EQ(chmod((dir / "shared").c_str(), 01777), 0);
        fs::create_symlink(dir / "home/victim", dir.path() / "shared/tune.txt");
        ASSERT_EQ(lchown((dir / "shared/tune.txt").c_str(), linkOwner, linkOwner), 0);
        std::string err;
        const int status =
            RunConverterAs(kUser, {"--import", "s.mid", "-o", dir / "shared/tune.txt"}, dir / "home", err, outputs);
        const Bytes victim = ReadFile(dir / "home/victim");
        if (linkOwner == kUser) {
            EXPECT_EQ(status, 0) << err;
            EXPECT_NE(victim, Of("the user's own"));
        } else {
            EXPECT_EQ(status, 1) << err;
            EXPECT_TRUE(Has(err, "cannot follow the link")) << err;
            EXPECT_EQ(victim, Of("the user's own"));
        }
        EXPECT_TRUE(fs::is_symlink(dir.path() / "shared/tune.txt"));
    }
}

TEST(ConverterFiles, StopKeepsTheWavAndWritesNoMld)
{
    // SIGINT and SIGTERM at moments spread over the making of a long WAV
    // file, one voice and two, over a WAV file from before.
    const std::string longVoice = "t100" + std::string(200, 'c');
    for (const std::string& text : {"m001" + longVoice, "m001" + longVoice + "=" + longVoice}) {
        for (int ms : {150, 400, 800}) {
            for (int signal : {SIGINT, SIGTERM}) {
                TempDir dir;
                WriteFile(dir / "song.txt", text);
                WriteFile(dir / "song.wav", "from before");
                const pid_t pid = fork();
                if (pid == 0) {
                    execl(PELMO_CONVERTER_FILE, PELMO_CONVERTER_FILE, "--midi", (dir / "song.txt").c_str(),
                          static_cast<char*>(nullptr));
                    _exit(127);
                }
                // The moments count from the start of the job.
                EXPECT_TRUE(WaitForFile(dir / "song.dat"));
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                kill(pid, signal);
                int status = 0;
                waitpid(pid, &status, 0);
                const std::string what = std::to_string(ms) + " ms, signal " + std::to_string(signal);
                ASSERT_TRUE(WIFEXITED(status)) << what;
                EXPECT_EQ(WEXITSTATUS(status), 128 + signal) << what;
                EXPECT_EQ(ReadFile(dir / "song.wav"), Of("from before")) << what;
                EXPECT_EQ(dir.Files(), (Files{"song.txt", "song.wav"})) << what;
            }
        }
    }
}

// Runs the converter as an ordinary user (root may read any folder).
int RunAsUser(const std::string& text, std::string& err, const TempDir& outputs)
{
    const std::string errPath = outputs / "err";
    // The build folder may be closed to other users (a checkout in root's
    // home): the other user runs a copy of the program from outputs.
    const std::string program = outputs / "pelmo";
    fs::copy_file(PELMO_CONVERTER_FILE, program, fs::copy_options::overwrite_existing);
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                                 fs::perms::group_read | fs::perms::others_read);
    fs::permissions(outputs.path(), fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
    // The other user's own runtime folder (that user has no home to keep one in).
    const std::string run = outputs / "run";
    fs::create_directory(run);
    fs::permissions(run, fs::perms::owner_all);
    if (geteuid() == 0 && chown(run.c_str(), 65534, 65534) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        dup2(fd, 2);
        setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        execl(program.c_str(), program.c_str(), text.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const Bytes e = ReadFile(errPath);
    err.assign(e.begin(), e.end());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ConverterFiles, FailuresNameTheirRealCause)
{
    struct Case {
        const char* what;
        std::string text;
        std::function<void(const TempDir&)> make;
        std::string reason;
    } cases[] = {
        {"a link at NAME.dat", "cde",
         [](const TempDir& d) {
             WriteFile(d / "elsewhere", "x");
             fs::create_symlink(d / "elsewhere", d.path() / "r.dat");
         },
         "r.dat\" is a link"},
        {"a hard link at NAME.dat", "cde",
         [](const TempDir& d) {
             WriteFile(d / "elsewhere", "x");
             fs::create_hard_link(d / "elsewhere", d / "r.dat");
         },
         "r.dat\" has other names too"},
        {"the user's own NAME.dat", "cde", [](const TempDir& d) { WriteFile(d / "r.dat", "results"); },
         "r.dat\" is a file the conversion did not make"},
        {"a read-only WAV", "cde", [](const TempDir& d) { chmod((d / "r.wav").c_str(), 0444); },
         "r.wav\" is read-only"},
        {"a link at zoplus.wav", "cde=gab",
         [](const TempDir& d) { fs::create_symlink(d / "elsewhere", d.path() / "zoplus.wav"); },
         "zoplus.wav\" is a link"},
        {"the user's own zowavS.wav", "cde=gab", [](const TempDir& d) { WriteFile(d / "zowavS.wav", "mine"); },
         "zowavS.wav\" is a file the conversion did not make"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir / "r.txt", c.text);
        WriteFile(dir / "r.wav", "older");
        c.make(dir);
        const Ran r = Pelmo({"--no-mld", "r.txt"}, dir.path().string());
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_TRUE(Has(r.err, "no WAV file was made")) << c.what << ": " << r.err;
        EXPECT_TRUE(Has(r.err, c.reason)) << c.what << ": " << r.err;
        EXPECT_EQ(ReadFile(dir / "r.wav"), Of("older")) << c.what;
    }

    // A folder that may be written but not read: the folder's lock is not
    // the folder's own, so the conversion goes on.
    TempDir dir, outputs;
    fs::create_directory(dir.path() / "wx");
    WriteFile(dir / "wx/t.txt", "cde");
    chmod((dir / "wx").c_str(), 0733);
    std::string err;
    EXPECT_EQ(RunAsUser(dir / "wx/t.txt", err, outputs), 0) << err;
    EXPECT_FALSE(Has(err, "cannot lock the folder")) << err;
}

TEST(ConverterFiles, WriteErrorOnStandardOutputFails)
{
    TempDir dir;
    WriteFile(dir / "a.txt", "cde");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"--version"}, {"a.txt"}}) {
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.path().c_str()) != 0) _exit(126);
            const int full = open("/dev/full", O_WRONLY);
            dup2(full, 1);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            std::vector<char*> argv = {const_cast<char*>(PELMO_CONVERTER_FILE)};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << args[0];
        EXPECT_EQ(WEXITSTATUS(status), 1) << args[0];
    }
}

}  // namespace
