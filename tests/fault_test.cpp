// Faults of the file system and bad timing, through the exports: the job
// always ends, the text is never touched, and every WAV file left behind is
// either absent or states its true size.
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/test_util.h"

namespace {

using namespace testutil;
namespace fs = std::filesystem;

// Every WAV file in the folder is complete: its header matches its size.
void ExpectWavFilesValid(const TempDir& dir)
{
    for (const auto& e : fs::directory_iterator(dir.path())) {
        if (e.path().extension() != ".wav" || fs::is_symlink(e.path())) continue;
        EXPECT_TRUE(HeaderStatesTrueSize(ReadFile(e.path().string()))) << e.path();
    }
}

TEST(Faults, FullDeviceLinkedAtEachWorkingName)
{
    // A link to a full device at a working name: the library never writes
    // through a link, so a working file held by one fails the job (and no
    // WAV file of one voice is made), while a WAV name held by one is simply
    // replaced by the finished file.
    const std::string one = "cdefgab";
    const std::string two = "t020cdefgab=t020gabcdef";
    enum class Wav { None, Whole };  // what song.wav holds afterwards
    struct Case {
        const std::string& text;
        const char* link;  // the working name that holds the link
        Wav expected;
    } cases[] = {
        {one, "song.dat", Wav::None},
        {one, "song.wav", Wav::Whole},
        {two, "song.dat", Wav::None},
        {two, "song.wav", Wav::Whole},
        {two, "zowavS.dat", Wav::None},
        {two, "zowavS.wav", Wav::None},
        {two, "zoplus.wav", Wav::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " with " + c.link + " linked to /dev/full");
        TempDir dir;
        WriteFile(dir / "song.txt", c.text);
        fs::create_symlink("/dev/full", dir.path() / c.link);
        Convert(dir / "song.txt");
        EXPECT_EQ(zorun(), 0);
        EXPECT_EQ(ReadFile(dir / "song.txt"), Bytes(c.text.begin(), c.text.end()));
        ExpectWavFilesValid(dir);
        if (c.expected == Wav::None) {
            EXPECT_FALSE(Exists(dir / "song.wav"));
            continue;
        }
        const Bytes wav = ReadFile(dir / "song.wav");
        ASSERT_GE(wav.size(), 44u);
        const bool stereo = c.expected == Wav::Whole && &c.text == &two;
        ASSERT_EQ(LE16(wav, 22), stereo ? 2 : 1);
        Bytes left = Samples(wav);
        if (stereo) {
            Bytes even;
            for (std::size_t i = 0; i < left.size(); i += 2) even.push_back(left[i]);
            left = even;
        }
        EXPECT_EQ(left, SynthesizeVoice(c.text));
    }
}

TEST(Faults, UnwritableFolder)
{
    TempDir dir;
    fs::create_directory(dir.path() / "ro");
    WriteFile(dir / "ro/t.txt", "cde=gab");
    chmod((dir / "ro").c_str(), 0555);
    // Root writes anywhere: the conversion runs as an ordinary user then.
    const pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        zow2wav((dir / "ro/t.txt").c_str());
        while (zorun() != 0) usleep(1000);
        _exit(Exists(dir / "ro/t.wav") || Exists(dir / "ro/t.dat") ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(dir / "ro/t.txt"), (Bytes{'c', 'd', 'e', '=', 'g', 'a', 'b'}));
}

TEST(Faults, TextVanishesOrGrowsWhileRead)
{
    const std::string tune = "t010cdefgab";
    std::string longText;
    for (int i = 0; i < 300; ++i) longText += tune;
    for (bool vanish : {true, false}) {
        TempDir dir;
        WriteFile(dir / "t.txt", longText + "=" + longText);
        zow2wav((dir / "t.txt").c_str());
        if (vanish) {
            fs::remove(dir.path() / "t.txt");
        } else {
            // Append while the job reads the text.
            const int fd = ::open((dir / "t.txt").c_str(), O_WRONLY | O_APPEND);
            for (int i = 0; i < 200 && zorun() == 1; ++i) {
                ASSERT_EQ(::write(fd, "=gab \x1a", 6), 6);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            ::close(fd);
        }
        ASSERT_TRUE(WaitForJob());
        ExpectWavFilesValid(dir);
    }
}

TEST(Faults, PathWithHighBytes)
{
    TempDir dir;
    const std::string name = "\x80\xff\xe3\x81\x82Song.TXT";
    WriteFile(dir / name, "cde");
    Convert(dir / name);
    const Bytes wav = ReadFile(dir / "\x80\xff\xe3\x81\x82Song.wav");
    EXPECT_EQ(wav.size(), 44u + 3 * 6891);
    ExpectWavFilesValid(dir);
}

}  // namespace
