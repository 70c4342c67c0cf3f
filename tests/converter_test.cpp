// The converter's reading of its words, and the converter program itself.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/folders.h"
#include "platform/io.h"
#include "platform/paths.h"
#include "platform/session.h"
#include "platform/single_player.h"
#include "tests/test_util.h"
#include "converter/core/words.h"

namespace {

using namespace testutil;

TEST(ConverterWords, UnquotedWordsAsTheEditorPassesThem)
{
    const std::set<std::string> files = {"/home/a b/song.txt", "/t/s.txt", "/t/s.txt x", "/m/my",
                                         "/m/my  tools/pelmo.txt", "\tlead.txt "};
    auto exists = [&](const std::string& p) { return files.count(p) > 0; };
    struct Case {
        std::vector<std::string> words;
        const char *path, *title, *author;
        bool play;
        std::vector<std::string> also;  // other files the words name: no answer
    } cases[] = {
        {{"/home/a", "b/song.txt", "Title", "Me", "/p"}, "/home/a b/song.txt", "Title", "Me", true, {}},
        {{"/t/s.txt", "My", "Song", "作者", "/p"}, "/t/s.txt", "My", "Song 作者", true, {}},
        // Words as the editor hands them over, each whole: nothing is split.
        {{"/t/s.txt", "My Song", "作者", "/p"}, "/t/s.txt", "My Song", "作者", true, {}},
        {{"/m/my  tools/pelmo.txt", "T", "A", "/p"}, "/m/my  tools/pelmo.txt", "T", "A", true, {}},
        {{"\tlead.txt ", "", "", "/p"}, "\tlead.txt ", "", "", true, {}},
        {{"/m/my", "tools/pelmo.txt"}, "/m/my", "tools/pelmo.txt", "", false, {}},  // split by someone else: one blank
        // Read either way the words name a file: neither is taken for the other.
        {{"/t/s.txt", "x", "y"}, "/t/s.txt", "x", "y", false, {"/t/s.txt x"}},
        {{"/t/s.txt"}, "/t/s.txt", "", "", false, {}},
        {{"/t/s.txt", "/p"}, "/t/s.txt", "", "", true, {}},
        {{"/t/s.txt", "T"}, "/t/s.txt", "T", "", false, {}},
        {{"/nope.txt", "T", "A"}, "/nope.txt", "T", "A", false, {}},
        {{"/p"}, "/p", "", "", false, {}},
    };
    for (const auto& c : cases) {
        const auto r = converter::ParseWords(c.words, exists);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->textPath, c.path);
        EXPECT_EQ(r->title, c.title) << c.path;
        EXPECT_EQ(r->author, c.author) << c.path;
        EXPECT_EQ(r->play, c.play) << c.path;
        EXPECT_EQ(r->alsoNamed, c.also) << c.path;
    }
    EXPECT_FALSE(converter::ParseWords({}, exists));
}

// The text after the program's name on a Windows command line: the path
// keeps its blanks as they stand.
TEST(ConverterWords, TheWindowsLineKeepsThePathsBlanks)
{
    const std::set<std::string> files = {"C:\\my  tools\\pelmo.txt", "C:\\a b\\s.txt", "D:\\x"};
    auto exists = [&](const std::string& p) { return files.count(p) > 0 || p == "D:\\x y"; };
    struct Case {
        const char* text;
        const char *path, *title, *author;
        bool play;
        std::vector<std::string> also;
    } cases[] = {
        {" C:\\my  tools\\pelmo.txt \x83\x5E\x83\x43\x83\x67\x83\x8B \x8D\xEC\x8E\xD2 /p",
         "C:\\my  tools\\pelmo.txt", "\x83\x5E\x83\x43\x83\x67\x83\x8B", "\x8D\xEC\x8E\xD2", true, {}},
        {" C:\\a b\\s.txt My  Song", "C:\\a b\\s.txt", "My", "Song", false, {}},
        {" C:\\a b\\s.txt  ", "C:\\a b\\s.txt", "", "", false, {}},   // an empty title and author
        {"\tC:\\a b\\s.txt\t/p", "C:\\a b\\s.txt", "", "", true, {}},
        {" D:\\x y z", "D:\\x", "y", "z", false, {"D:\\x y"}},
        {" C:\\nope.txt T", "C:\\nope.txt", "T", "", false, {}},
    };
    for (const auto& c : cases) {
        const auto r = converter::ParseWordText(c.text, exists);
        ASSERT_TRUE(r) << c.text;
        EXPECT_EQ(r->textPath, c.path) << c.text;
        EXPECT_EQ(r->title, c.title) << c.text;
        EXPECT_EQ(r->author, c.author) << c.text;
        EXPECT_EQ(r->play, c.play) << c.text;
        EXPECT_EQ(r->alsoNamed, c.also) << c.text;
    }
    EXPECT_FALSE(converter::ParseWordText("  ", exists));
}

// The runtime folder (the folder locks, the one-player lock, the working
// files' records) is the user's alone: without a runtime folder of the
// user's, the cache folder serves, made when missing; a squatted name in
// the temporary folder costs nothing, and a cache folder that is not the
// user's is refused with its reason, never passed by for a shared one.
TEST(RuntimeFolder, IsTheUsersAloneOrNone)
{
    TempDir dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir / "tmp");
    fs::create_directories(dir / "shared");
    fs::permissions(dir / "shared", fs::perms(0777));
    std::map<std::string, std::optional<std::string>> saved;
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "TMPDIR", "HOME"})
        if (const char* value = std::getenv(name)) saved[name] = value; else saved[name] = std::nullopt;
    // Every name the temporary folder might offer is taken by someone else.
    ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    for (int n = 0; n < 16; ++n) {
        const std::string taken = dir / ("tmp/pelmo-" + std::to_string(::getuid()) + (n ? "." + std::to_string(n) : ""));
        ASSERT_EQ(::mkdir(taken.c_str(), 0777), 0);
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(taken.c_str(), 65534, 65534), 0);
        }
    }
    struct Case {
        const char* what;
        std::string runtime, cache, home;
        std::string expected;  // empty: refused
    } cases[] = {
        {"no runtime folder, a fresh cache", "", dir / "fresh/cache", "", dir / "fresh/cache/pelmo-run"},
        {"a shared runtime folder, no cache folder named", dir / "shared", "", dir / "home",
         dir / "home/.cache/pelmo-run"},
        {"a cache folder others may write in", "", dir / "shared", "", ""},
    };
    for (const auto& c : cases) {
        auto set = [](const char* name, const std::string& value) {
            value.empty() ? ::unsetenv(name) : ::setenv(name, value.c_str(), 1);
        };
        set("XDG_RUNTIME_DIR", c.runtime);
        set("XDG_CACHE_HOME", c.cache);
        set("HOME", c.home);
        if (c.expected.empty()) {
            EXPECT_THROW(platform::RuntimeFolder(), platform::EInOutError) << c.what;
            continue;
        }
        EXPECT_EQ(platform::RuntimeFolder(), c.expected) << c.what;
        EXPECT_TRUE(platform::IsPrivateFolder(c.expected)) << c.what;
        struct stat st {};
        ASSERT_EQ(::stat(platform::path::FolderOf(c.expected).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u) << c.what;
        EXPECT_EQ(platform::PlayerLock::LockPath(dir / "a.wav").rfind(c.expected + "/", 0), 0u) << c.what;
    }
    EXPECT_TRUE(fs::is_empty(dir / "shared"));
    for (const auto& [name, value] : saved) value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
}

struct Outcome {
    int status;
    std::string output;
};

Outcome Converter(const std::string& args)
{
    // Leading NAME=VALUE words set the environment, as in a shell.
    std::string env;
    std::string rest = args;
    while (rest.find('=') != std::string::npos && rest.find('=') < rest.find(' ')) {
        env += rest.substr(0, rest.find(' ') + 1);
        rest = rest.substr(rest.find(' ') + 1);
    }
    const std::string command = env + "\"" PELMO_CONVERTER_FILE "\" " + rest + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buf[512];
    while (std::size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    const int status = pclose(pipe);
    return {WEXITSTATUS(status), out};
}

TEST(ConverterProgram, ReportsWhatItWroteOrWhyNot)
{
    TempDir dir;
    WriteFile(dir / "Two Words.txt", "cde=gab");
    Outcome r = Converter(dir / "Two Words.txt" + " Title Me");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Two Words.wav: stereo, 8-bit, 11025 Hz, 1.88 s"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Two Words.mld: 2 voices, 6 notes"), std::string::npos) << r.output;
    const Bytes mld = ReadFile(dir / "Two Words.mld");
    ASSERT_GT(mld.size(), 20u);
    EXPECT_EQ(std::string(mld.begin(), mld.begin() + 4), "melo");

    r = Converter(dir / "missing.txt");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("missing.txt\": No such file or directory"), std::string::npos) << r.output;

    WriteFile(dir / "x.WAV", "c");
    r = Converter(dir / "x.WAV");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("refused"), std::string::npos) << r.output;

    // Playing without any audio output.
    r = Converter("SDL_AUDIODRIVER=none-such " + dir / "Two Words.txt" + " t a /p");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("no audio output"), std::string::npos) << r.output;
    // A device that opens but takes no samples: the run fails with its reason.
    r = Converter("LD_PRELOAD=" PELMO_SDL_REFUSING_STUB " ASAN_OPTIONS=$ASAN_OPTIONS:verify_asan_link_order=0 "
                  "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + dir / "played.raw" + " SDL_DISKAUDIODELAY=0 " +
                  dir / "Two Words.txt" + " t a /p");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("the device is gone"), std::string::npos) << r.output;

    // A WAV file from before that the failed conversion left alone is no
    // success, and the failure says why.
    WriteFile(dir / "full.txt", "c");
    WriteFile(dir / "full.wav", "from before");
    std::filesystem::create_symlink("/dev/full", dir.path() / "full.dat");
    r = Converter(dir / "full.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("no WAV file was made: " + dir / "full.wav"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("full.dat\" is a link"), std::string::npos) << r.output;
}

TEST(ConverterProgram, SignalStopsPlayingPromptly)
{
    TempDir dir;
    WriteFile(dir / "long.txt", "m010t100" + std::string(20, 'c'));  // 20 notes of 6.25 s
    const std::string played = dir / "played.raw";
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", played.c_str(), 1);
        unsetenv("SDL_DISKAUDIODELAY");  // plays in real time
        execl(PELMO_CONVERTER_FILE, PELMO_CONVERTER_FILE, (dir / "long.txt").c_str(), "t", "a", "/p",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // Once playing has begun, ask it to stop.
    EXPECT_TRUE(WaitForFile(played));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    // Far less than the 125 s of the text was played.
    EXPECT_LT(ReadFile(played).size(), 11025u * 125 / 2);
}

}  // namespace

namespace {

// What a sound device played, without the silence (128) it plays while no
// samples are queued: the driver's file holds that between and after them.
Bytes Heard(const Bytes& played)
{
    Bytes heard;
    for (std::uint8_t b : played)
        if (b != 128) heard.push_back(b);
    return heard;
}

// Runs a shell command line, its standard error in the output.
Outcome Shell(const std::string& command)
{
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    std::string out;
    char buf[512];
    while (std::size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), out};
}

// One hour in two voices: far more than is made before a stop.
std::string HourLongText()
{
    return "m010t100" + std::string(576, 'c') + "=t100" + std::string(576, 'e');
}

}  // namespace

// Playing starts from the samples as they are made: the device gets the WAV
// file's samples in its order (two voices side by side, the shorter filled
// with silence), and played from a note on, the WAV file's tail from it.
TEST(ConverterProgram, PlaysTheWavFilesSamples)
{
    // Each note of t012 at m100 lasts 75 ms: 827 samples.
    const struct {
        const char* text;
        const char* from;
        std::int64_t frame;
    } cases[] = {
        {"m100 t012 o4 cdefgab r o5 c", "", 0},
        {"m100 t012 o4 cdefgab r o5 c = t024 o3 gec r e", "", 0},
        {"m100 t012 o4 cdefgab r o5 c = t024 o3 gec r e", "--from=17", 4 * 827},  // at the g of the first voice
        {"m100 t012 o4 cdefgab r o5 c = t024 o3 gec r e", "--from=40", 2 * 1654},  // the second voice's c (150 ms notes)
        {"m100 t012 o4 cdefgab r o5 c", "--from=21", 7 * 827},  // at the rest
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + c.from);
        TempDir dir;
        WriteFile(dir / "song.txt", c.text);
        const Outcome r = Converter("SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + dir / "played.raw" +
                                    " SDL_DISKAUDIODELAY=0 -p " + c.from + " " + dir / "song.txt");
        ASSERT_EQ(r.status, 0) << r.output;
        const Bytes wav = ReadFile(dir / "song.wav");
        const Bytes all = Samples(wav);
        const std::size_t skipped = static_cast<std::size_t>(c.frame * LE16(wav, 22));
        ASSERT_LT(skipped, all.size());
        const Bytes tail(all.begin() + static_cast<std::ptrdiff_t>(skipped), all.end());
        EXPECT_EQ(Heard(ReadFile(dir / "played.raw")), Heard(tail));
    }
}

// A stop while the WAV file is being made and played stops both: no WAV or
// working file of ours is left, and the user's files are as they were.
TEST(ConverterProgram, StopWhileMakingLeavesTheUsersFiles)
{
    TempDir dir;
    WriteFile(dir / "song.txt", HourLongText());
    WriteFile(dir / "song.wav", "the user's own");
    WriteFile(dir / "song.mld", "the user's own too");
    const std::string played = dir / "played.raw";
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", played.c_str(), 1);
        unsetenv("SDL_DISKAUDIODELAY");  // plays in real time
        execl(PELMO_CONVERTER_FILE, PELMO_CONVERTER_FILE, "-p", (dir / "song.txt").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Playing has begun long before the hour's WAV file could be whole.
    EXPECT_TRUE(WaitForFile(played));
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    const Bytes wav = ReadFile(dir / "song.wav"), mld = ReadFile(dir / "song.mld");
    EXPECT_EQ(std::string(wav.begin(), wav.end()), "the user's own");
    EXPECT_EQ(std::string(mld.begin(), mld.end()), "the user's own too");
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"played.raw", "song.mld", "song.txt", "song.wav"}));
}

// A conversion that fails while it plays (here a file-size limit stops the
// working file) stops the sound at once and names the reason; the hour of
// melody is not played.  The MLD file holds the notes all the same.
TEST(ConverterProgram, FailureWhileMakingStopsTheSound)
{
    TempDir dir;
    WriteFile(dir / "song.txt", HourLongText());
    const Outcome r = Shell("ulimit -f 2000; trap '' XFSZ; SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + dir / "played.raw" +
                            " \"" PELMO_CONVERTER_FILE "\" -p " + dir / "song.txt");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("no WAV file was made"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("File too large"), std::string::npos) << r.output;
    // The failure may come before the device has opened.
    if (Exists(dir / "played.raw")) {
        EXPECT_LT(ReadFile(dir / "played.raw").size(), 2u * 11025 * 60);
    }
    std::filesystem::remove(dir / "played.raw");
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"song.mld", "song.txt"}));
}
