// The converter's reading of its words, and the converter program itself.
#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "test_util.h"
#include "words.h"

namespace {

using namespace testutil;

TEST(ConverterWords, UnquotedWordsAsTheEditorPassesThem)
{
    const std::set<std::string> files = {"/home/a b/song.txt", "/t/s.txt", "/t/s.txt x"};
    auto exists = [&](const std::string& p) { return files.count(p) > 0; };
    struct Case {
        std::vector<std::string> words;
        const char *path, *title, *author;
        bool play;
    } cases[] = {
        {{"/home/a", "b/song.txt", "Title", "Me", "/p"}, "/home/a b/song.txt", "Title", "Me", true},
        {{"/t/s.txt", "My", "Song", "作者", "/p"}, "/t/s.txt", "My", "Song 作者", true},
        {{"/t/s.txt", "x", "y"}, "/t/s.txt", "x", "y", false},  // the shortest run wins
        {{"/t/s.txt"}, "/t/s.txt", "", "", false},
        {{"/t/s.txt", "/p"}, "/t/s.txt", "", "", true},
        {{"/t/s.txt", "T"}, "/t/s.txt", "T", "", false},
        {{"/nope.txt", "T", "A"}, "/nope.txt", "T", "A", false},
        {{"/p"}, "/p", "", "", false},
    };
    for (const auto& c : cases) {
        const auto r = converter::ParseWords(c.words, exists);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->textPath, c.path);
        EXPECT_EQ(r->title, c.title) << c.path;
        EXPECT_EQ(r->author, c.author) << c.path;
        EXPECT_EQ(r->play, c.play) << c.path;
    }
    EXPECT_FALSE(converter::ParseWords({}, exists));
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
    EXPECT_NE(r.output.find("two words.wav: stereo, 8-bit, 11025 Hz, 1.88 s"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("two words.mld: 2 voices, 6 notes"), std::string::npos) << r.output;
    const Bytes mld = ReadFile(dir / "two words.mld");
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
