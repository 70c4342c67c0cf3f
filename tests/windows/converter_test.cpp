// The Windows tests of pelmo.exe: how the converter finds its words in a
// Windows command line and its files by Windows paths, and runs of the real
// converter started as the editor starts it: unquoted, from a folder with
// blanks, with Japanese titles in Shift-JIS; what it plays, and stops.
//
//   pelmo_converter_wintest.exe [GTEST-OPTIONS] TEXTS\ LINUX\ (folders)
//
// It lies beside pelmo.exe and pelmo.dll in a folder whose path holds a
// blank; TEXTS holds one.txt, two.txt and Song.TXT, which it converts into
// the files that the Linux build made of them in LINUX.  What is played goes
// to the file the runner names (WINE_RUN_PLAYED).  Its Japanese words are
// Shift-JIS bytes; it needs the Japanese code page (932).
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/command_line_cases.h"
#include "converter/core/roll.h"
#include "platform/channel.h"
#include "platform/codepage.h"
#include "platform/io.h"
#include "platform/process.h"
#include "platform/session.h"
#include "platform/single_player.h"
#include "platform/stop.h"
#include "tests/windows/win_files.h"
#include "converter/core/words.h"

namespace {

// Shift-JIS words: a title, an author, and a name whose second byte is "\".
const std::string kTitle = "\x83\x5E\x83\x43\x83\x67\x83\x8B";  // タイトル
const std::string kAuthor = "\x8D\xEC\x8E\xD2";                  // 作者
const std::string kTable = "\x95\x5C";                            // 表
using winfiles::Exists;
using winfiles::OwnFolder;
using winfiles::Read;
using winfiles::Write;

// The folders named on the command line, with their final backslash.
std::string Texts;
std::string Linux;

struct Ran {
    DWORD status = 0;
    std::string output;  // standard output and standard error
};

// Starts program with the command line as it stands, as the editor does (no
// quotes), its output sent to a file, and waits for it.
Ran Start(const std::string& program, const std::string& line)
{
    const std::string outFile = OwnFolder() + "converter-output.txt";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileA(outFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = out;
    startup.hStdError = out;
    PROCESS_INFORMATION process{};
    std::string commandLine = line;
    Ran r;
    r.status = 999;
    if (CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &process)) {
        if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 998);
        GetExitCodeProcess(process.hProcess, &r.status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(out);
    r.output = Read(outFile);
    DeleteFileA(outFile.c_str());
    return r;
}

bool Holds(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(CommandLine, Words)
{
    for (const auto& c : commandlinecases::kCases)
        EXPECT_EQ(platform::UnquotedArguments(c.line, commandlinecases::kProgram), c.words) << c.line;
}

// The text's path found in the command line by the system's own file checks:
// folders with blanks, a run of blanks, a name whose second byte is "\".
TEST(CommandLine, WordsNamingFiles)
{
    const std::string folder = OwnFolder();
    const std::string blanks = folder + "a b.txt";
    const std::string run = folder + "two  blanks.txt";
    const std::string table = folder + kTable + ".txt";
    Write(blanks, "cde");
    Write(run, "cde");
    Write(table, "cde");
    struct Case {
        std::string line;
        std::string path, title, author;
        bool play;
    } cases[] = {
        {blanks + " " + kTitle + " " + kAuthor + " /p", blanks, kTitle, kAuthor, true},
        {table + " My Song  /p", table, "My", "Song", true},
        {blanks + " " + kTitle, blanks, kTitle, "", false},
        {run + " " + kTitle + " " + kAuthor + " /p", run, kTitle, kAuthor, true},
    };
    for (const auto& c : cases) {
        const auto r = converter::ParseWordText(" " + c.line, platform::FileExists);
        ASSERT_TRUE(r) << c.line;
        EXPECT_EQ(r->textPath, c.path) << c.line;
        EXPECT_EQ(r->title, c.title) << c.line;
        EXPECT_EQ(r->author, c.author) << c.line;
        EXPECT_EQ(r->play, c.play) << c.line;
        EXPECT_TRUE(r->alsoNamed.empty()) << c.line;
    }
}

// Whether what the sound system received since the last look is the WAV
// file's samples, in order and all of them, where Wine may have put silence
// (0x80) between them when the player fell behind, as under a slow
// emulator; from is the first sample byte played.  The record is started
// afresh for the next look.
::testing::AssertionResult PlayedAre(const std::string& wavPath, std::size_t from = 0)
{
    const std::string wav = Read(wavPath);
    const std::string played = Read(winfiles::PlayedFile());
    DeleteFileA(winfiles::PlayedFile().c_str());
    if (wav.size() <= 44 + from) return ::testing::AssertionFailure() << wavPath << " holds no samples from " << from;
    const std::string samples = wav.substr(44 + from);  // after the canonical header
    std::size_t next = 0, silence = 0;
    for (std::size_t at = 0; at < played.size(); ++at) {
        const auto byte = static_cast<unsigned char>(played[at]);
        if (next < samples.size() && played[at] == samples[next]) {
            ++next;
        } else if (byte == 0x80) {
            ++silence;
        } else {
            return ::testing::AssertionFailure() << "byte " << at << " played is " << int(byte) << ", sample " << next
                                                 << " of " << wavPath << " is "
                                                 << (next < samples.size() ? int(static_cast<unsigned char>(samples[next])) : -1);
        }
    }
    if (next < samples.size())
        return ::testing::AssertionFailure() << samples.size() - next << " of " << samples.size() << " samples of "
                                             << wavPath << " were never played";
    std::printf("%zu samples of %s played, %zu bytes of silence between them\n", samples.size(), wavPath.c_str(),
                silence);
    return ::testing::AssertionSuccess();
}

class Converter : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (winfiles::OneProcessOnly()) GTEST_SKIP() << "this program can start no converter here";
        if (winfiles::PlayedFile().empty()) GTEST_SKIP() << "the runner records nothing played (WINE_RUN_SOUND)";
        DeleteFileA(winfiles::PlayedFile().c_str());
    }

    const std::string folder = OwnFolder();
    const std::string converter = folder + "pelmo.exe";
};

// The texts become the Linux build's files, started as the editor starts
// the converter (its own form, a Japanese title) and in the standard form
// (with a MIDI file; converted and played).
TEST_F(Converter, ConvertsTextsAsLinuxDoes)
{
    Ran r = Start(converter, converter + " " + Texts + "one.txt " + kTitle + " " + kAuthor);
    EXPECT_EQ(r.status, 0u) << r.output;
    // The report in the user's language: Japanese (in the system's code
    // page) where the display language is, else English.
    const std::string report = platform::UserLanguageIsJapanese()
                                   ? *platform::codepage::Utf8ToSjis("one.wav: モノラル、8ビット、11025 Hz、2.44秒", false)
                                   : "one.wav: mono, 8-bit, 11025 Hz, 2.44 s";
    EXPECT_TRUE(Holds(r.output, report)) << r.output;
    r = Start(converter, "pelmo.exe -q --midi -t " + kTitle + " -a " + kAuthor + " \"" + Texts + "two.txt\"");
    EXPECT_EQ(r.status, 0u) << r.output;
    r = Start(converter, "pelmo.exe -q -p \"" + Texts + "Song.TXT\"");
    EXPECT_EQ(r.status, 0u) << r.output;
    EXPECT_TRUE(PlayedAre(Texts + "song.wav"));
    const std::pair<const char*, const char*> made[] = {
        {"one.wav", "one.wav"}, {"one.mld", "one.mld"}, {"two.wav", "two.wav"},  {"two.mld", "two.mld"},
        {"two.mid", "two.mid"}, {"song.wav", "Song.wav"}, {"song.mld", "Song.mld"},
    };
    for (const auto& [windows, linux] : made) {
        const std::string file = Read(Texts + windows);
        EXPECT_FALSE(file.empty()) << windows;
        EXPECT_TRUE(file == Read(Linux + linux)) << windows << " differs from the Linux build's " << linux;
    }
}

// The editor's play line: the working text in the program folder, whose
// path holds a blank; it is made and played.
TEST_F(Converter, PlaysTheEditorsLine)
{
    Write(folder + "pelmo.txt", "m080 t024 cdefgab\r\n");
    DeleteFileA((folder + "pelmo.wav").c_str());
    const Ran r = Start(converter, converter + " " + folder + "pelmo.txt " + kTitle + " " + kAuthor + " /p");
    EXPECT_EQ(r.status, 0u) << r.output;
    EXPECT_TRUE(Exists(folder + "pelmo.wav") && Exists(folder + "pelmo.mld"));
    EXPECT_TRUE(PlayedAre(folder + "pelmo.wav"));
}

// Played from a note (Shift+F1's line): the WAV file holds the whole text,
// the sound its tail from that note on.
TEST_F(Converter, PlaysFromANote)
{
    Write(folder + "pelmo.txt", "m080 t024 cdefgab\r\n");
    DeleteFileA((folder + "pelmo.wav").c_str());
    const Ran r = Start(converter, converter + " " + folder + "pelmo.txt " + kTitle + " " + kAuthor + " /p:14");
    EXPECT_EQ(r.status, 0u) << r.output;
    // From the g: four notes of 188 ms (187.5 to the even neighbour), 2073
    // samples each, before it.
    EXPECT_TRUE(PlayedAre(folder + "pelmo.wav", 4 * 2073));
}

TEST_F(Converter, FindsItsFiles)
{
    // A name whose second byte is "\" keeps its folder.
    Write(folder + kTable + ".txt", "cde");
    Ran r = Start(converter, converter + " " + folder + kTable + ".txt");
    EXPECT_TRUE(r.status == 0 && Exists(folder + kTable + ".wav") && Exists(folder + kTable + ".mld")) << r.output;

    r = Start(converter, converter + " " + Texts + "missing.txt T A");
    EXPECT_EQ(r.status, 1u) << r.output;
    EXPECT_TRUE(Holds(r.output, Texts + "missing.txt")) << "a missing text is named: " << r.output;

    // The standard form, quoted as at a prompt: a pattern names the files
    // that match it, as the command shell leaves patterns to the program.
    Write(folder + "w1.txt", "cde");
    Write(folder + "w2.txt", "efg");
    r = Start(converter, "pelmo.exe -q --no-mld \"" + folder + "w*.txt\"");
    EXPECT_TRUE(r.status == 0 && r.output.empty()) << r.output;
    EXPECT_TRUE(Exists(folder + "w1.wav") && Exists(folder + "w2.wav") && !Exists(folder + "w1.mld"));

    // The conversion is linked into the converter: alone in a folder it
    // converts all the same.
    const std::string alone = folder + "alone\\";
    CreateDirectoryA(alone.c_str(), nullptr);
    CopyFileA(converter.c_str(), (alone + "pelmo.exe").c_str(), FALSE);
    Write(alone + "solo.txt", "cde");
    r = Start(alone + "pelmo.exe", "pelmo.exe -q --no-mld \"" + alone + "solo.txt\"");
    EXPECT_TRUE(r.status == 0 && Exists(alone + "solo.wav")) << "the converter needs no pelmo.dll beside it: " << r.output;
}

std::atomic<int> StopSignal{0};

void OnStop(int signal)
{
    StopSignal.store(signal);
}

// One player for one WAV file: a newer player asks the holder to end, which
// its program hears as SIGTERM, and holds the lock once the holder lets go.
TEST(PlayerLock, OnePlayerAWavFile)
{
    const std::string folder = OwnFolder();
    using platform::PlayerLock;
    using namespace std::chrono_literals;
    platform::CatchStopRequests(OnStop);
    const std::string wav = folder + "one player.wav";
    PlayerLock first, second, third;
    ASSERT_EQ(first.Take(wav, {}), PlayerLock::Outcome::Taken);
    EXPECT_TRUE(first.Held());
    const std::string lockFile = PlayerLock::LockPath(wav);
    EXPECT_TRUE(Exists(lockFile)) << "the lock file is there while it is held";
    std::thread holder([&] {
        for (int i = 0; i < 500 && StopSignal.load() == 0; ++i) Sleep(10);
        first.Release();
    });
    // Another spelling of the same file meets the same lock.
    EXPECT_EQ(second.Take(folder + "ONE PLAYER.WAV", {}, 3s), PlayerLock::Outcome::Taken)
        << "a newer player takes the lock once the holder lets go";
    holder.join();
    EXPECT_EQ(StopSignal.load(), SIGTERM) << "the holder was asked to end as by SIGTERM";
    // A holder that does not end (this very program is never ended).
    EXPECT_EQ(third.Take(wav, {}, 50ms), PlayerLock::Outcome::HolderStuck) << "a holder that stays is reported";
    EXPECT_EQ(third.Take(wav, [] { return true; }), PlayerLock::Outcome::Cancelled) << "a wait can be cancelled";
    second.Release();
    EXPECT_FALSE(Exists(lockFile)) << "the lock file goes with the lock";
    EXPECT_EQ(third.Take(wav, {}), PlayerLock::Outcome::Taken) << "a free lock is taken at once";
}

// Points this program's calls of the function from (of a system DLL) at
// the function to; false when it calls no such function.
bool RedirectCalls(const void* from, const void* to)
{
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    bool found = false;
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
        for (auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk); slot->u1.Function; ++slot) {
            if (reinterpret_cast<const void*>(slot->u1.Function) != from) continue;
            DWORD was = 0;
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE, &was);
            slot->u1.Function = reinterpret_cast<ULONG_PTR>(to);
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, was, &was);
            found = true;
        }
    }
    return found;
}

BOOL WINAPI FailingWrite(HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED)
{
    if (written) *written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

BOOL WINAPI FailingSet(HANDLE)
{
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

// Every system call of the one-player lock counts: a lock whose process
// number cannot be written, or whose holder cannot be asked to end, fails
// naming the lock file and holds nothing, and the holder stays as it was.
TEST(PlayerLock, EverySystemCallCounts)
{
    const std::string folder = OwnFolder();
    using platform::PlayerLock;
    const std::string wav = folder + "failing player.wav";
    const std::string lockFile = PlayerLock::LockPath(wav);
    auto raises = [&](PlayerLock& lock, const char* what) {
        try {
            lock.Take(wav, {});
        } catch (const platform::EInOutError& e) {
            EXPECT_EQ(e.Path(), lockFile) << what << ": the lock file is named: " << e.what();
            return true;
        }
        return false;
    };
    const HMODULE system = GetModuleHandleA("kernel32.dll");
    const auto write = reinterpret_cast<const void*>(GetProcAddress(system, "WriteFile"));
    const auto set = reinterpret_cast<const void*>(GetProcAddress(system, "SetEvent"));
    const auto failingWrite = reinterpret_cast<const void*>(&FailingWrite);
    const auto failingSet = reinterpret_cast<const void*>(&FailingSet);
    PlayerLock lock;
    ASSERT_TRUE(RedirectCalls(write, failingWrite)) << "the lock's WriteFile is replaced";
    const bool raised = raises(lock, "a lock whose process number cannot be written");
    RedirectCalls(failingWrite, write);
    EXPECT_TRUE(raised && !lock.Held() && !Exists(lockFile)) << "a lock whose process number cannot be written is none";

    ASSERT_EQ(lock.Take(wav, {}), PlayerLock::Outcome::Taken) << "the lock is taken once the writes work";
    PlayerLock newer;
    ASSERT_TRUE(RedirectCalls(set, failingSet)) << "the lock's SetEvent is replaced";
    const bool unasked = raises(newer, "a holder that cannot be asked to end");
    RedirectCalls(failingSet, set);
    EXPECT_TRUE(unasked && !newer.Held() && lock.Held()) << "a holder that cannot be asked to end is reported, not passed";
    lock.Release();
    EXPECT_FALSE(Exists(lockFile)) << "the lock file goes with the lock";
}

std::int64_t FileBytes(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Plays a long text and asks for a stop once sound flows: playing (the
// growth of played) must end well before the two seconds queued would run
// out, and the converter with 130.
void StopWhilePlaying(const std::string& how, const std::string& options, const std::string& text,
                      const std::string& played, void (*request)(HANDLE process))
{
    using Clock = std::chrono::steady_clock;
    DeleteFileA(played.c_str());
    const std::string converter = OwnFolder() + "pelmo.exe";
    std::string line = "pelmo.exe -q --no-mld " + options + " -p \"" + text + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(converter.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        ADD_FAILURE() << how << ": start the converter";
        return;
    }
    CloseHandle(process.hThread);
    for (int i = 0; i < 3000 && FileBytes(played) <= 0; ++i) Sleep(10);
    Sleep(500);
    const auto asked = Clock::now();
    request(process.hProcess);
    auto lastGrowth = asked;
    std::int64_t bytes = FileBytes(played);
    while (WaitForSingleObject(process.hProcess, 2) == WAIT_TIMEOUT && Clock::now() - asked < std::chrono::seconds(20)) {
        const std::int64_t now = FileBytes(played);
        if (now != bytes) {
            bytes = now;
            lastGrowth = Clock::now();
        }
    }
    DWORD status = 0;
    if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 998);
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(lastGrowth - asked).count();
    std::printf("%s: playing ended %lld ms after the request\n", how.c_str(), static_cast<long long>(ms));
    EXPECT_GT(bytes, 0) << how << ": nothing was played";
    // The player keeps two seconds queued ahead: a stop that let them play
    // out would run that long.  The bound leaves room for a loaded machine.
    EXPECT_LE(ms, 1200) << how << " ends playing at once, not after what is queued";
    EXPECT_EQ(status, 130u) << how << ": the converter's status";
}

void PressStop(HANDLE)
{
    HWND window = nullptr;
    for (int i = 0; i < 500 && !window; ++i, Sleep(10)) window = FindWindowW(L"PelmoConverterWindow", nullptr);
    HWND button = window ? FindWindowExW(window, nullptr, L"BUTTON", nullptr) : nullptr;
    EXPECT_NE(button, nullptr) << "the player window shows its stop button";
    if (button) PostMessageW(button, BM_CLICK, 0, 0);
}

void PressCtrlC(HANDLE)
{
    // Every program of the console hears it; this one lets it pass.
    SetConsoleCtrlHandler(nullptr, TRUE);
    EXPECT_NE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0), 0) << "Ctrl+C is sent to the console";
}

// Playing a long text, stopped by the window's button and by Ctrl+C.
class Stops : public Converter {
protected:
    std::string LongText()
    {
        const std::string text = Texts + "long.txt";
        std::string notes = "m100 ";
        for (int i = 0; i < 40; ++i) notes += "cdefgab";
        Write(text, notes);
        return text;
    }
};

TEST_F(Stops, TheWindowsButton)
{
    StopWhilePlaying("the window's stop button", "--window", LongText(), winfiles::PlayedFile(), PressStop);
}

TEST_F(Stops, CtrlC)
{
    // A console of its own, shared with the converter, for the control event.
    FreeConsole();
    AllocConsole();
    StopWhilePlaying("Ctrl+C", "--no-window", LongText(), winfiles::PlayedFile(), PressCtrlC);
}

// What the channel holds now, appended to got; false once it has ended.
bool ReadReady(platform::ChannelReader& reader, std::string& got)
{
    DWORD ready = 0;
    if (!PeekNamedPipe(reinterpret_cast<HANDLE>(reader.Native()), nullptr, 0, nullptr, &ready, nullptr))
        return false;
    return !ready || reader.ReadSome(got) == platform::ChannelReader::Read::Data;
}

// Where the fifth note's bar of the roll is, as the roll lays out the text.
LPARAM FifthNote(HWND roll, const std::string& text)
{
    pelmo::MemorySource source(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const auto score = std::make_shared<const converter::roll::Score>(converter::roll::ReadScore(source));
    RECT client;
    GetClientRect(roll, &client);
    if (client.right < 100 || client.bottom < 50) return 0;  // not laid out yet
    const converter::roll::Frame f = converter::roll::Layout({score}, {client.right, client.bottom});
    if (f.bars.size() < 5) return 0;
    const converter::roll::Rect& r = f.bars[4].rect;
    return MAKELPARAM(r.x + r.width / 2, r.y + r.height / 2);
}

// The player started by the editor, with its channel: the notes it plays
// come through it, a click on the fifth note of its roll (the g, byte 14)
// asks for the caret there and a double click for playing from it, and the
// channel ends once the player, closed, has gone.
TEST_F(Converter, TheRollsClicksReachTheEditor)
{
    // Slow, so that the window stays while the clicks come, however fast
    // the sound output takes the samples.
    const std::string melody = "m001 t048 cdefgab";
    Write(Texts + "clicks.txt", melody);
    platform::ChannelReader channel = platform::StartCommandLineWithChannel(
        converter, "pelmo.exe -q --no-mld --window -p \"" + Texts + "clicks.txt\"");
    HWND window = nullptr, roll = nullptr;
    for (int i = 0; i < 1000 && !roll; ++i, Sleep(10)) {
        window = FindWindowW(L"PelmoConverterWindow", nullptr);
        roll = window ? FindWindowExW(window, nullptr, L"PelmoRoll", nullptr) : nullptr;
    }
    ASSERT_NE(roll, nullptr) << "the player window shows its roll";
    std::string got;
    LPARAM fifth = 0;
    // Clicked until the roll, laid out, holds the notes; the bounds of the
    // loops only keep a failure from hanging.
    for (int i = 0; i < 600 && !Holds(got, "caret 14\n") && ReadReady(channel, got); ++i, Sleep(50)) {
        if (!fifth) fifth = FifthNote(roll, melody);
        if (fifth) PostMessageW(roll, WM_LBUTTONDOWN, MK_LBUTTON, fifth);
    }
    PostMessageW(roll, WM_LBUTTONDBLCLK, MK_LBUTTON, fifth);
    auto await = [&](const char* line) {
        for (int i = 0; i < 600 && !Holds(got, line) && ReadReady(channel, got); ++i) Sleep(50);
    };
    await("play from 14\n");
    await("notes ");
    PostMessageW(window, WM_CLOSE, 0, 0);
    while (ReadReady(channel, got)) Sleep(20);
    EXPECT_TRUE(Holds(got, "caret 14\n")) << got;
    EXPECT_TRUE(Holds(got, "play from 14\n")) << got;
    EXPECT_TRUE(Holds(got, "notes ")) << "the sounding notes: " << got;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        std::printf("usage: pelmo_converter_wintest [GTEST-OPTIONS] TEXTS\\ LINUX\\\n");
        return 2;
    }
    if (GetACP() != 932) {
        std::printf("the system's ANSI code page is %u; this test needs 932 (Japanese)\n", GetACP());
        return 2;
    }
    Texts = argv[1];
    Linux = argv[2];
    return RUN_ALL_TESTS();
}
