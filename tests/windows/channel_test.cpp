// The channel from a started program back to the editor, on Windows under
// Wine: the program started with a channel finds it and what it sends
// arrives, then the end once it has gone; a program started otherwise finds
// none; a variable that names anything but a pipe is left alone; a channel
// read on a thread of its own hands its bytes over and can be given up
// while its writer still runs.
//
//   pelmo_channel_wintest.exe [GTEST-OPTIONS]
//   pelmo_channel_wintest.exe --child     the started program: it sends its
//                                         command line through its channel
//                                         and ends (status 3: no channel)
#include <windows.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/channel.h"
#include "tests/windows/win_files.h"

namespace {

std::string OwnFile()
{
    char name[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, name, MAX_PATH);
    return name;
}

// This program's command line as the started program: its quoted name and
// the words after it.  (Built in place: the optimiser takes joined
// temporaries for overlapping copies.)
std::string ChildLine(const char* words)
{
    std::string line = "\"";
    line += OwnFile();
    line += "\" --child";
    line += words;
    return line;
}

int Child()
{
    const auto writer = platform::ChannelWriter::TakeInherited();
    if (!writer) return 3;
    // The variable is gone, so that nothing started from here finds it.
    if (GetEnvironmentVariableA(platform::kChannelVariable, nullptr, 0) != 0) return 4;
    std::string line = GetCommandLineA();
    line += '\n';
    return writer->Send(line) ? 0 : 5;
}

std::string ReadToEnd(platform::ChannelReader& reader)
{
    std::string got;
    while (reader.ReadSome(got) == platform::ChannelReader::Read::Data) {
    }
    return got;
}

// The status of a program started plainly, once it has ended.
DWORD RunPlainly(std::string line)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        return 999;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 999;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
}

TEST(Channel, TheStartedProgramSendsItsWordsAndTheEndFollows)
{
    if (winfiles::OneProcessOnly()) GTEST_SKIP() << "no second process can be started here";
    const std::string line = ChildLine("  two  blanks");
    platform::ChannelReader reader = platform::StartCommandLineWithChannel(OwnFile(), line);
    ASSERT_TRUE(reader.Open());
    EXPECT_EQ(ReadToEnd(reader), line + '\n') << "the words as given, then the end once the program has gone";
}

// Started plainly, and started with the variable naming a pipe's write end
// that it was not given (as a program started by one the editor started
// would see it, were the variable left).
TEST(Channel, AProgramStartedOtherwiseHasNone)
{
    if (winfiles::OneProcessOnly()) GTEST_SKIP() << "no second process can be started here";
    EXPECT_EQ(RunPlainly(ChildLine("")), 3u) << "no variable";
    platform::TestPipe pipe = platform::MakeTestPipe();
    SetEnvironmentVariableA(platform::kChannelVariable, std::to_string(pipe.writeEnd).c_str());
    const DWORD status = RunPlainly(ChildLine(""));
    SetEnvironmentVariableA(platform::kChannelVariable, nullptr);
    CloseHandle(reinterpret_cast<HANDLE>(pipe.writeEnd));
    EXPECT_EQ(status, 3u) << "a handle named but not inherited (" << pipe.writeEnd << ")";
}

// A file, an event and a standard handle named by the variable are none of
// the channel's: not taken, not closed, and the variable goes all the same.
TEST(Channel, AHandleThatIsNoPipeIsLeftAlone)
{
    const std::string path = winfiles::OwnFolder() + "channel-not-a-pipe.txt";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const HANDLE standard = GetStdHandle(STD_OUTPUT_HANDLE);
    for (HANDLE h : {file, event, standard}) {
        SetEnvironmentVariableA(platform::kChannelVariable, std::to_string(reinterpret_cast<std::uintptr_t>(h)).c_str());
        EXPECT_EQ(platform::ChannelWriter::TakeInherited(), nullptr) << "handle " << h;
        EXPECT_EQ(GetEnvironmentVariableA(platform::kChannelVariable, nullptr, 0), 0u) << "the variable is cleared";
    }
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, "x", 1, &written, nullptr)) << "the file is still open";
    EXPECT_TRUE(SetEvent(event)) << "the event is still open";
    CloseHandle(event);
    CloseHandle(file);
    DeleteFileA(path.c_str());
}

// What a reading thread has handed over so far.
struct Heard {
    std::mutex mutex;
    std::condition_variable changed;
    std::string bytes;
    int ends = 0;

    platform::ChannelThread::Heard Taker()
    {
        return [this](std::string more, bool ended) {
            std::lock_guard<std::mutex> hold(mutex);
            bytes += more;
            ends += ended ? 1 : 0;
            changed.notify_all();
        };
    }
    // Waits until bytes holds want or the end has come.
    std::string Until(const std::string& want)
    {
        std::unique_lock<std::mutex> hold(mutex);
        changed.wait(hold, [&] { return bytes.find(want) != std::string::npos || ends > 0; });
        return bytes;
    }
};

bool Write(std::intptr_t end, const std::string& bytes)
{
    DWORD written = 0;
    return WriteFile(reinterpret_cast<HANDLE>(end), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

TEST(ChannelThread, HandsOverTheBytesThenTheEndOnce)
{
    platform::TestPipe pipe = platform::MakeTestPipe();
    Heard heard;
    platform::ChannelThread thread(std::move(pipe.reader), heard.Taker());
    ASSERT_TRUE(Write(pipe.writeEnd, "caret 4\n"));
    EXPECT_EQ(heard.Until("caret 4\n"), "caret 4\n");
    CloseHandle(reinterpret_cast<HANDLE>(pipe.writeEnd));
    heard.Until("the end");
    std::lock_guard<std::mutex> hold(heard.mutex);
    EXPECT_EQ(heard.ends, 1);
}

// Given up while its writer still runs and sends nothing: the thread's read
// is cancelled, the reader closed (the writer finds nobody), and nothing
// is heard after.
TEST(ChannelThread, GivenUpWhileTheWriterRunsItEndsAtOnce)
{
    platform::TestPipe pipe = platform::MakeTestPipe();
    Heard heard;
    {
        platform::ChannelThread thread(std::move(pipe.reader), heard.Taker());
        ASSERT_TRUE(Write(pipe.writeEnd, "notes 1-2\n"));
        heard.Until("notes 1-2\n");
    }
    EXPECT_FALSE(Write(pipe.writeEnd, "ended\n")) << "the reader is closed";
    CloseHandle(reinterpret_cast<HANDLE>(pipe.writeEnd));
    std::lock_guard<std::mutex> hold(heard.mutex);
    EXPECT_EQ(heard.bytes, "notes 1-2\n");
    EXPECT_EQ(heard.ends, 0) << "nothing heard once given up";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--child") == 0) return Child();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
