// The Windows test program of pelmo.exe: how the converter finds its words
// in a Windows command line and its files by Windows paths, and runs of the
// real converter started as the editor starts it: unquoted, from a folder
// with blanks, with Japanese titles in Shift-JIS.
//
//   pelmo_converter_wintest.exe TEXTS\    (a folder, with its final backslash)
//   pelmo_converter_wintest.exe /stops TEXTS\ PLAYED
//       stops playing with the window's button and with Ctrl+C; PLAYED is
//       the file into which the sound system writes what is played
//
// It lies beside pelmo.exe and pelmo.dll in a folder whose path holds a
// blank; TEXTS holds one.txt, two.txt and Song.TXT, which it converts (the
// calling script compares what they became with the Linux build's files).
// Its Japanese words are Shift-JIS bytes; it needs the Japanese code page
// (932).
#include <windows.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "command_line_cases.h"
#include "platform/io.h"
#include "platform/process.h"
#include "platform/single_player.h"
#include "platform/stop.h"
#include "win_check.h"
#include "words.h"

namespace {

using wincheck::Check;
// Shift-JIS words: a title, an author, and a name whose second byte is "\".
const std::string kTitle = "\x83\x5E\x83\x43\x83\x67\x83\x8B";  // タイトル
const std::string kAuthor = "\x8D\xEC\x8E\xD2";                  // 作者
const std::string kTable = "\x95\x5C";                            // 表
using wincheck::Exists;
using wincheck::OwnFolder;
using wincheck::Read;
using wincheck::Write;

struct Run {
    DWORD status = 0;
    std::string output;  // standard output and standard error
};

// Starts program with the command line as it stands, as the editor does (no
// quotes), its output sent to a file, and waits for it.
Run Start(const std::string& program, const std::string& line)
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
    Run r;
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

void CommandLines()
{
    for (const auto& c : commandlinecases::kCases)
        Check(platform::UnquotedArguments(c.line, commandlinecases::kProgram) == c.words,
              std::string("words of: ") + c.line);
}

// The text's path found in the command line by the system's own file checks:
// folders with blanks, a run of blanks, a name whose second byte is "\".
void WordsNamingFiles(const std::string& folder)
{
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
        Check(r && r->textPath == c.path && r->title == c.title && r->author == c.author && r->play == c.play &&
                  r->alsoNamed.empty(),
              "the words of " + c.line);
    }
}

void Conversions(const std::string& texts)
{
    const std::string folder = OwnFolder();
    const std::string converter = folder + "pelmo.exe";

    // The files the calling script compares with the Linux build's.
    Run r = Start(converter, converter + " " + texts + "one.txt " + kTitle + " " + kAuthor);
    Check(r.status == 0, "one.txt converts: " + r.output);
    Check(Holds(r.output, "one.wav: mono, 8-bit, 11025 Hz, 2.44 s"), "the report of one.wav: " + r.output);
    for (const char* name : {"two.txt", "Song.TXT"}) {
        r = Start(converter, converter + " " + texts + name);
        Check(r.status == 0, std::string(name) + " converts: " + r.output);
    }

    // The editor's play line: the working text in the program folder, whose
    // path holds a blank.  With no audio device the failure to play is
    // reported, naming the WAV file; the files are made all the same.
    Write(folder + "pelmo.txt", "m080 t024 cdefgab\r\n");
    DeleteFileA((folder + "pelmo.wav").c_str());
    r = Start(converter, converter + " " + folder + "pelmo.txt " + kTitle + " " + kAuthor + " /p");
    Check(Exists(folder + "pelmo.wav") && Exists(folder + "pelmo.mld"), "the play line makes pelmo.wav and pelmo.mld");
    Check(r.status == 0 || (r.status == 1 && Holds(r.output, "pelmo.wav") && Holds(r.output, "no audio output")),
          "played, or the failure reported: " + std::to_string(r.status) + " " + r.output);

    // A name whose second byte is "\" keeps its folder.
    r = Start(converter, converter + " " + folder + kTable + ".txt");
    Check(r.status == 0 && Exists(folder + kTable + ".wav") && Exists(folder + kTable + ".mld"),
          "a name whose second byte is a backslash converts: " + r.output);

    r = Start(converter, converter + " " + texts + "missing.txt T A");
    Check(r.status == 1 && Holds(r.output, texts + "missing.txt"), "a missing text is named: " + r.output);

    // The standard form, quoted as at a prompt: a pattern names the files
    // that match it, as the command shell leaves patterns to the program.
    Write(folder + "w1.txt", "cde");
    Write(folder + "w2.txt", "efg");
    r = Start(converter, "pelmo.exe -q --no-mld \"" + folder + "w*.txt\"");
    Check(r.status == 0 && r.output.empty() && Exists(folder + "w1.wav") && Exists(folder + "w2.wav") &&
              !Exists(folder + "w1.mld"),
          "a pattern converts every text it matches: " + r.output);

    // The conversion is linked into the converter: alone in a folder it
    // converts all the same.
    const std::string alone = folder + "alone\\";
    CreateDirectoryA(alone.c_str(), nullptr);
    CopyFileA(converter.c_str(), (alone + "pelmo.exe").c_str(), FALSE);
    Write(alone + "solo.txt", "cde");
    r = Start(alone + "pelmo.exe", "pelmo.exe -q --no-mld \"" + alone + "solo.txt\"");
    Check(r.status == 0 && Exists(alone + "solo.wav"), "the converter needs no pelmo.dll beside it: " + r.output);
}

std::atomic<int> StopSignal{0};

void OnStop(int signal)
{
    StopSignal.store(signal);
}

// One player for one WAV file: a newer player asks the holder to end, which
// its program hears as SIGTERM, and holds the lock once the holder lets go.
void OnePlayer(const std::string& folder)
{
    using platform::PlayerLock;
    using namespace std::chrono_literals;
    platform::CatchStopRequests(OnStop);
    const std::string wav = folder + "one player.wav";
    PlayerLock first, second, third;
    Check(first.Take(wav, {}) == PlayerLock::Outcome::Taken && first.Held(), "the first player takes the lock");
    const std::string lockFile = PlayerLock::LockPath(wav);
    Check(Exists(lockFile), "the lock file is there while it is held");
    std::thread holder([&] {
        for (int i = 0; i < 500 && StopSignal.load() == 0; ++i) Sleep(10);
        first.Release();
    });
    // Another spelling of the same file meets the same lock.
    Check(second.Take(folder + "ONE PLAYER.WAV", {}, 3s) == PlayerLock::Outcome::Taken,
          "a newer player takes the lock once the holder lets go");
    holder.join();
    Check(StopSignal.load() == SIGTERM, "the holder was asked to end as by SIGTERM");
    // A holder that does not end (this very program is never ended).
    Check(third.Take(wav, {}, 50ms) == PlayerLock::Outcome::HolderStuck, "a holder that stays is reported");
    Check(third.Take(wav, [] { return true; }) == PlayerLock::Outcome::Cancelled, "a wait can be cancelled");
    second.Release();
    Check(!Exists(lockFile), "the lock file goes with the lock");
    Check(third.Take(wav, {}) == PlayerLock::Outcome::Taken, "a free lock is taken at once");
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
void OnePlayerFailures(const std::string& folder)
{
    using platform::PlayerLock;
    const std::string wav = folder + "failing player.wav";
    const std::string lockFile = PlayerLock::LockPath(wav);
    auto raises = [&](PlayerLock& lock, const char* what) {
        try {
            lock.Take(wav, {});
        } catch (const platform::EInOutError& e) {
            Check(e.Path() == lockFile, std::string(what) + ": the lock file is named: " + e.what());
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
    Check(RedirectCalls(write, failingWrite), "the lock's WriteFile is replaced");
    const bool raised = raises(lock, "a lock whose process number cannot be written");
    RedirectCalls(failingWrite, write);
    Check(raised && !lock.Held() && !Exists(lockFile), "a lock whose process number cannot be written is none");

    Check(lock.Take(wav, {}) == PlayerLock::Outcome::Taken, "the lock is taken once the writes work");
    PlayerLock newer;
    Check(RedirectCalls(set, failingSet), "the lock's SetEvent is replaced");
    const bool unasked = raises(newer, "a holder that cannot be asked to end");
    RedirectCalls(failingSet, set);
    Check(unasked && !newer.Held() && lock.Held(), "a holder that cannot be asked to end is reported, not passed");
    lock.Release();
    Check(!Exists(lockFile), "the lock file goes with the lock");
}

std::int64_t FileBytes(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Plays a long text and asks for a stop once sound flows: playing (the
// growth of played) must end within 0.2 s, and the converter with 130.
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
        Check(false, how + ": start the converter");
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
    Check(bytes > 0 && ms <= 200, how + " ends playing within 0.2 s (" + std::to_string(ms) + " ms)");
    Check(status == 130, how + ": the converter ends with 130, not " + std::to_string(status));
}

void PressStop(HANDLE)
{
    HWND window = nullptr;
    for (int i = 0; i < 500 && !window; ++i, Sleep(10)) window = FindWindowW(L"PelmoConverterWindow", nullptr);
    HWND button = window ? FindWindowExW(window, nullptr, L"BUTTON", nullptr) : nullptr;
    Check(button != nullptr, "the player window shows its stop button");
    if (button) PostMessageW(button, BM_CLICK, 0, 0);
}

void PressCtrlC(HANDLE)
{
    // Every program of the console hears it; this one lets it pass.
    SetConsoleCtrlHandler(nullptr, TRUE);
    Check(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0, "Ctrl+C is sent to the console");
}

void Stops(const std::string& texts, const std::string& played)
{
    const std::string text = texts + "long.txt";
    std::string notes = "m100 ";
    for (int i = 0; i < 40; ++i) notes += "cdefgab";
    Write(text, notes);
    StopWhilePlaying("the window's stop button", "--window", text, played, PressStop);
    // A console of its own, shared with the converter, for the control event.
    FreeConsole();
    AllocConsole();
    StopWhilePlaying("Ctrl+C", "--no-window", text, played, PressCtrlC);
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc == 4 && std::string(argv[1]) == "/stops") {
        Stops(argv[2], argv[3]);
        return wincheck::Summary();
    }
    if (argc < 2) {
        std::printf("usage: pelmo_converter_wintest TEXTS\\\n");
        return 2;
    }
    if (GetACP() != 932) {
        std::printf("the system's ANSI code page is %u; this test needs 932 (Japanese)\n", GetACP());
        return 2;
    }
    CommandLines();
    WordsNamingFiles(OwnFolder());
    OnePlayer(OwnFolder());
    OnePlayerFailures(OwnFolder());
    Conversions(argv[1]);
    return wincheck::Summary();
}
