// The Windows tests of pelmo.dll: loads the DLL as an outside program does,
// finds its exports by ordinal and by name, converts texts in the folder
// given as its argument into the Linux build's files, and checks the Windows
// path rules, the I/O error's messages and the safety of conversions (the
// folder lock, a read-only WAV file, two processes in one folder, unloading
// during a job).
//
//   pelmo_wintest.exe [GTEST-OPTIONS] TEXTS\ LINUX\ (folders)
//       TEXTS holds one.txt, two.txt and Song.TXT; LINUX what the Linux
//       build made of them
//   pelmo_wintest.exe /convert TEXT   (converts one text and exits)
//   pelmo_wintest.exe /leave FILE     (leaves FILE as a killed job's leftover)
//   pelmo_wintest.exe /foreign FILE   (FILE, that leftover given to another
//                                      user, is that user's)
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/io_error_cases.h"
#include "tests/path_cases.h"
#include "platform/folder_handle.h"
#include "platform/folder_lock.h"
#include "platform/io.h"
#include "platform/working_files.h"
#include "tests/windows/win_files.h"

namespace {

using winfiles::Exists;
using winfiles::Read;
using winfiles::Write;

using StopFn = void(__stdcall*)();
using RunFn = std::int32_t(__stdcall*)();
using StartFn = void(__stdcall*)(const char*);

// The folders named on the command line, with their final backslash.
std::string Texts;
std::string Linux;

RunFn run;
StartFn start;
StopFn stop;

// Starts a job on path and waits for its end; false when it does not end.
bool Convert(const std::string& path)
{
    start(path.c_str());
    for (int i = 0; i < 60000 && run() != 0; ++i) Sleep(1);
    return run() == 0;
}

bool IsStereo(const std::string& wav)
{
    return wav.size() >= 24 && wav.substr(22, 2) == std::string("\x02\x00", 2);
}

// The name of a file as the file system holds it, with its case.
std::string StoredName(const std::string& path)
{
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(path.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return {};
    FindClose(h);
    return data.cFileName;
}

TEST(Paths, WindowsRules)
{
    namespace path = platform::path;
    EXPECT_EQ(path::kHostRules, path::Rules::Windows);
    // The cases are Shift-JIS's, whatever the system's code page.
    path::UsePathCodePage(932);
    for (const auto& c : pathcases::kFolderCases) {
        if (c.rules != path::Rules::Windows) continue;
        EXPECT_EQ(path::FolderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(path::FolderWithSeparator(c.path), c.withSep) << c.path;
    }
    for (const auto& c : pathcases::kExtCases) {
        if (c.rules != path::Rules::Windows) continue;
        EXPECT_EQ(path::ExtractFileExt(c.path), c.ext) << c.path;
        EXPECT_EQ(path::ChangeFileExt(c.path, ".wav"), c.changed) << c.path;
    }
    for (const auto& c : pathcases::kLowerCases) {
        if (c.rules == path::Rules::Windows) {
            EXPECT_EQ(path::FoldCase(c.path), c.lowered) << c.path;
        }
    }
    path::UsePathCodePage(0);
}

// The messages of the I/O error's kinds, and the kinds of failures the
// system reports, in the texts' folder.
TEST(IoErrors, KindsAndMessages)
{
    EXPECT_EQ(errorcases::MessageFaults(), std::vector<std::string>{});
    EXPECT_EQ(errorcases::ProvokedFaults(Texts), std::vector<std::string>{});
}

// No working file of the text stem.txt is left in folder.
bool NoWorkingFilesLeft(const std::string& folder, const std::string& stem)
{
    for (const std::string& pattern : {stem + ".dat", std::string("zo*.tmp"), std::string("zowavS.*"), std::string("zoplus.wav")}) {
        WIN32_FIND_DATAA data;
        HANDLE h = FindFirstFileA((folder + pattern).c_str(), &data);
        if (h != INVALID_HANDLE_VALUE) {
            FindClose(h);
            return false;
        }
    }
    return true;
}

// How many working files are marked as ours (their records).
int MarkCount()
{
    char temp[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathA(sizeof temp, temp);
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((std::string(temp, n) + "pelmo\\working\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    do {
        // The runs' own files ("run-...") are no records.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && std::string(data.cFileName).rfind("run-", 0) != 0)
            ++count;
    } while (FindNextFileA(h, &data));
    FindClose(h);
    return count;
}

// pelmo.dll loaded once for the tests below, which run in their order.
class Dll : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        library = LoadLibraryA("pelmo.dll");
        if (!library) return;
        stop = reinterpret_cast<StopFn>(ByOrdinal(1));
        run = reinterpret_cast<RunFn>(ByOrdinal(2));
        start = reinterpret_cast<StartFn>(ByOrdinal(3));
    }

    void SetUp() override
    {
        ASSERT_NE(library, nullptr) << "LoadLibraryA pelmo.dll: error " << GetLastError();
        ASSERT_TRUE(stop && run && start) << "the three exports by ordinal";
        ASSERT_EQ(run(), 0) << "a job of an earlier test still runs";
    }

    static void* ByOrdinal(int n) { return reinterpret_cast<void*>(GetProcAddress(library, MAKEINTRESOURCEA(n))); }
    static void* ByName(const char* n) { return reinterpret_cast<void*>(GetProcAddress(library, n)); }

    static HMODULE library;
};

HMODULE Dll::library = nullptr;

TEST_F(Dll, ExportsByOrdinalAndName)
{
    EXPECT_EQ(ByOrdinal(1), ByName("zostop"));
    EXPECT_EQ(ByOrdinal(2), ByName("zorun"));
    EXPECT_EQ(ByOrdinal(3), ByName("zow2wav"));
    EXPECT_EQ(ByOrdinal(4), nullptr) << "no fourth export";
}

// The texts become the Linux build's WAV files byte for byte; the text's own
// name is lower-cased, its folders kept as written.
TEST_F(Dll, ConvertsTextsAsLinuxDoes)
{
    stop();  // no job: nothing happens
    EXPECT_EQ(run(), 0);
    ASSERT_TRUE(Convert(Texts + "one.txt"));
    const int marks = MarkCount();
    ASSERT_TRUE(Convert(Texts + "two.txt"));
    EXPECT_EQ(MarkCount(), marks) << "a whole conversion leaves no mark behind";
    ASSERT_TRUE(Convert(Texts + "Song.TXT"));
    EXPECT_EQ(StoredName(Texts + "song.wav"), "song.wav");
    EXPECT_TRUE(NoWorkingFilesLeft(Texts, "one") && NoWorkingFilesLeft(Texts, "two") && NoWorkingFilesLeft(Texts, "song"));
    const std::pair<const char*, const char*> made[] = {{"one.wav", "one.wav"}, {"two.wav", "two.wav"}, {"song.wav", "Song.wav"}};
    for (const auto& [windows, linux] : made) {
        const std::string wav = Read(Texts + windows);
        EXPECT_GT(wav.size(), 44u) << windows;
        EXPECT_TRUE(wav == Read(Linux + linux)) << windows << " differs from the Linux build's " << linux;
    }
    EXPECT_TRUE(IsStereo(Read(Texts + "two.wav")));
    // A WAV file from before is replaced whole.
    Write(Texts + "one.wav", "from before");
    ASSERT_TRUE(Convert(Texts + "one.txt"));
    EXPECT_TRUE(Read(Texts + "one.wav") == Read(Linux + "one.wav"));

    Write(Texts + "tune.DAT", "cde");
    ASSERT_TRUE(Convert(Texts + "tune.DAT"));
    EXPECT_EQ(Read(Texts + "tune.DAT"), "cde");
    EXPECT_FALSE(Exists(Texts + "tune.wav")) << "tune.DAT is refused";
    DeleteFileA((Texts + "tune.DAT").c_str());
}

// The files made from a text lie in its folder as written, found by the
// system's code page: a text in "Music" beside "music" (made by the
// folder's setup) leaves the user's files in "music" alone; a folder named
// with a byte that another code page takes for a lead byte ("é" under 1252)
// or with a character whose second byte is "\" ("ソ" under 932) holds what
// is made, and nothing is written beside it.
TEST_F(Dll, TheTextsOwnFolder)
{
    ASSERT_TRUE(Convert(Texts + "Music\\Song.txt"));
    EXPECT_GT(Read(Texts + "Music\\song.wav").size(), 44u);
    EXPECT_EQ(Read(Texts + "music\\song.wav"), "mine");
    EXPECT_EQ(Read(Texts + "music\\song.mld"), "mine");

    const std::string folder = Texts + (GetACP() == 932 ? "\x83\x5C" : "Caf\xE9") + "\\";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    Write(folder + "Tune.txt", "cde=gab");
    ASSERT_TRUE(Convert(folder + "Tune.txt"));
    EXPECT_TRUE(IsStereo(Read(folder + "tune.wav"))) << "code page " << GetACP();
    EXPECT_FALSE(Exists(Texts + "zowavS.wav") || Exists(Texts + "zoplus.wav") || Exists(Texts + "zowavS.dat"));
    EXPECT_TRUE(NoWorkingFilesLeft(folder, "tune"));
}

// A text in a drive's root: its working files lie there too.
TEST_F(Dll, TextInADrivesRoot)
{
    const std::string root = "C:\\pelmo-root-test.txt";
    Write(root, "cde=gab");
    ASSERT_TRUE(Convert(root));
    EXPECT_TRUE(IsStereo(Read("C:\\pelmo-root-test.wav")));
    EXPECT_FALSE(Exists("C:\\zowavS.wav") || Exists("C:\\zoplus.wav")) << "working files left in the root";
    DeleteFileA(root.c_str());
    DeleteFileA("C:\\pelmo-root-test.wav");
}

// A job that waits for its folder keeps zorun at 1; a stop ends the wait and
// nothing is made.  Another process (here: this program's own thread) holds
// the folder meanwhile.
TEST_F(Dll, JobWaitsForItsFolder)
{
    const std::string& folder = Texts;
    Write(folder + "wait.txt", "cde=gab");
    platform::FolderLock held;
    ASSERT_TRUE(held.Acquire(folder, {})) << "the test takes the folder's lock";
    start((folder + "wait.txt").c_str());
    Sleep(300);
    EXPECT_EQ(run(), 1) << "a job waiting for its folder runs";
    EXPECT_TRUE(!Exists(folder + "wait.wav") && NoWorkingFilesLeft(folder, "wait")) << "a waiting job makes nothing";
    stop();
    for (int i = 0; i < 60000 && run() != 0; ++i) Sleep(1);
    EXPECT_EQ(run(), 0) << "a stop ends the wait";
    EXPECT_TRUE(!Exists(folder + "wait.wav") && NoWorkingFilesLeft(folder, "wait")) << "a stopped wait makes nothing";
    held.Release();
    ASSERT_TRUE(Convert(folder + "wait.txt"));
    EXPECT_TRUE(IsStereo(Read(folder + "wait.wav"))) << "the folder is free again";
    DeleteFileA((folder + "wait.txt").c_str());
    DeleteFileA((folder + "wait.wav").c_str());
}

// A read-only WAV file is not replaced, and the job leaves nothing behind.
TEST_F(Dll, ReadOnlyWavStays)
{
    const std::string& folder = Texts;
    const std::string wav = folder + "ro.wav";
    Write(folder + "ro.txt", "cde=gab");
    Write(wav, "from before");
    SetFileAttributesA(wav.c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(Convert(folder + "ro.txt"));
    EXPECT_EQ(Read(wav), "from before");
    EXPECT_TRUE(NoWorkingFilesLeft(folder, "ro"));
    SetFileAttributesA(wav.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(wav.c_str());
    DeleteFileA((folder + "ro.txt").c_str());
}

// Starts this program to convert text; its process, or nullptr.
HANDLE StartConverting(const std::string& text)
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string line = std::string("\"") + self + "\" /convert \"" + text + "\"";
    STARTUPINFOA info{};
    info.cb = sizeof info;
    PROCESS_INFORMATION child{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &info, &child))
        return nullptr;
    CloseHandle(child.hThread);
    return child.hProcess;
}

// Two processes convert one two-voice text in one folder at once, several
// times: each result is what the text gives alone.
TEST_F(Dll, TwoProcessesInOneFolder)
{
    if (winfiles::OneProcessOnly()) GTEST_SKIP() << "no second process can be started here";
    const std::string& folder = Texts;
    std::string text = "m100t100";
    for (int i = 0; i < 40; ++i) text += "cdefgab";
    text += "=t100";
    for (int i = 0; i < 40; ++i) text += "o5gabcde";
    Write(folder + "same.txt", text);
    ASSERT_TRUE(Convert(folder + "same.txt"));
    const std::string alone = Read(folder + "same.wav");
    ASSERT_GT(alone.size(), 44u) << "same.wav made alone";
    for (int round = 0; round < 2; ++round) {
        DeleteFileA((folder + "same.wav").c_str());
        HANDLE children[2];
        for (auto& child : children) {
            child = StartConverting(folder + "same.txt");
            ASSERT_NE(child, nullptr) << "start a second process";
        }
        for (HANDLE child : children) {
            WaitForSingleObject(child, 120000);
            DWORD code = 1;
            GetExitCodeProcess(child, &code);
            EXPECT_EQ(code, 0u) << "a converting process ends well";
            CloseHandle(child);
        }
        EXPECT_TRUE(Read(folder + "same.wav") == alone) << "two processes in one folder give the text's own WAV file";
        EXPECT_TRUE(NoWorkingFilesLeft(folder, "same"));
    }
    DeleteFileA((folder + "same.txt").c_str());
    DeleteFileA((folder + "same.wav").c_str());
}

// A working file that a killed job left is known as ours: the next job in
// its folder removes it, or takes its name.  A file of the user's under a
// working name stays, and so does one that a running job holds.
TEST_F(Dll, LeftoversOfAKilledJob)
{
    using platform::NameHolder;
    const std::string& folder = Texts;
    // As a killed job leaves them: made as working files and never removed.
    for (const char* name : {"left.dat", "zo0001.tmp", "zoplus.wav"}) {
        platform::BinaryFile f;
        f.CreateWorking(folder + name);
        f.Write("x", 1);
        f.Close();
    }
    const int marks = MarkCount();
    Write(folder + "zo0002.tmp", "mine");
    Write(folder + "mine.dat", "mine");
    platform::BinaryFile held;
    held.CreateWorking(folder + "zo0003.tmp");
    EXPECT_EQ(platform::InspectName(folder + "zo0001.tmp"), NameHolder::Leftover);
    EXPECT_EQ(platform::InspectName(folder + "zo0002.tmp"), NameHolder::UsersFile);
    EXPECT_EQ(platform::InspectName(folder + "zo0003.tmp"), NameHolder::Busy);
    Write(folder + "left.txt", "cde=gab");
    ASSERT_TRUE(Convert(folder + "left.txt"));
    EXPECT_TRUE(IsStereo(Read(folder + "left.wav"))) << "a job runs over leftovers";
    EXPECT_FALSE(Exists(folder + "left.dat") || Exists(folder + "zo0001.tmp") || Exists(folder + "zoplus.wav"))
        << "the next job removes the leftovers";
    EXPECT_EQ(Read(folder + "zo0002.tmp"), "mine");
    EXPECT_EQ(Read(folder + "mine.dat"), "mine");
    EXPECT_TRUE(Exists(folder + "zo0003.tmp")) << "a held working file stays";
    held.Close();
    platform::RemoveLeftovers(folder);
    EXPECT_FALSE(Exists(folder + "zo0003.tmp")) << "once let go, it is a leftover";
    EXPECT_EQ(MarkCount(), marks - 3) << "the leftovers' marks go with them";
    for (const char* name : {"zo0002.tmp", "mine.dat", "left.txt", "left.wav"}) DeleteFileA((folder + name).c_str());

    // A working file that went by other hands (renamed here, as another
    // program would) is not ours any more, whatever its index: its mark goes.
    {
        platform::BinaryFile f;
        f.CreateWorking(folder + "zo0004.tmp");
        f.Close();
    }
    MoveFileExA((folder + "zo0004.tmp").c_str(), (folder + "zo0005.tmp").c_str(), 0);
    const int before = MarkCount();
    EXPECT_EQ(platform::InspectName(folder + "zo0005.tmp"), NameHolder::UsersFile) << "a mark names its file";
    EXPECT_EQ(MarkCount(), before - 1) << "a mark of another name goes";
    DeleteFileA((folder + "zo0005.tmp").c_str());
    if (winfiles::OneProcessOnly()) GTEST_SKIP() << "a job killed for real needs a second process";

    // A job killed for real.
    std::string text = "m001t100";
    text += std::string(200, 'c');
    Write(folder + "kill.txt", text);
    HANDLE child = StartConverting(folder + "kill.txt");
    ASSERT_NE(child, nullptr) << "start a converting process";
    // Killed once the job is under way (its working file made and marked).
    for (int i = 0; i < 2000 && platform::InspectName(folder + "kill.dat") != NameHolder::Busy; ++i) Sleep(10);
    TerminateProcess(child, 9);
    WaitForSingleObject(child, 10000);
    CloseHandle(child);
    EXPECT_EQ(platform::InspectName(folder + "kill.dat"), NameHolder::Leftover) << "a killed job leaves a leftover of ours";
    Write(folder + "kill.txt", "cde");
    ASSERT_TRUE(Convert(folder + "kill.txt"));
    EXPECT_TRUE(Exists(folder + "kill.wav") && NoWorkingFilesLeft(folder, "kill")) << "the text's next job is made whole";
    DeleteFileA((folder + "kill.txt").c_str());
    DeleteFileA((folder + "kill.wav").c_str());
}

// The volume and index of the file at path, as "VOLUME-INDEX"; empty when
// it cannot be opened.
std::string IndexOf(const std::string& path)
{
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    return ok ? std::to_string(info.dwVolumeSerialNumber) + "-" + std::to_string(info.nFileIndexHigh) + ":" +
                    std::to_string(info.nFileIndexLow)
              : std::string();
}

// Leaves a working file at path as a job killed while writing it does: made,
// written, and never closed by the job (its process ended for real, or, in
// one process, its handle let go).
void LeaveWorkingFile(const std::string& path, const std::string& bytes)
{
    platform::BinaryFile f;
    f.CreateWorking(path);
    f.Write(bytes.data(), bytes.size());
    f.CloseQuietly();
}

// A killed job's working file is deleted by the user, and a file of the
// user's takes its name, and, where the system hands the index out again at
// once (Wine on Linux file systems), its index: the next job leaves it byte
// for byte, while it still removes a real leftover beside it.  Records whose
// files went or changed by other hands go with the next job.
TEST_F(Dll, UsersFileUnderAKilledJobsName)
{
    using platform::NameHolder;
    const std::string& folder = Texts;
    const std::string song = folder + "song.dat";
    if (winfiles::OneProcessOnly()) {
        LeaveWorkingFile(song, std::string(70000, '\x80'));
    } else {
        Write(folder + "song.txt", "m001t100" + std::string(200, 'c'));
        HANDLE child = StartConverting(folder + "song.txt");
        ASSERT_NE(child, nullptr) << "start a converting process";
        for (int i = 0; i < 2000 && platform::InspectName(song) != NameHolder::Busy; ++i) Sleep(10);
        Sleep(50);
        TerminateProcess(child, 9);
        WaitForSingleObject(child, 10000);
        CloseHandle(child);
        DeleteFileA((folder + "song.txt").c_str());
    }
    ASSERT_EQ(platform::InspectName(song), NameHolder::Leftover) << "the killed job's song.dat is a leftover";
    LeaveWorkingFile(folder + "zo0009.tmp", "left");
    const int marks = MarkCount();

    // The user deletes the leftover and makes a file of their own under its
    // name, in one program; made again until it has the old index.
    const std::string index = IndexOf(song);
    const std::string mine = "the user's own song.dat, not a sound";
    bool sameIndex = false;
    for (int i = 0; i < 20 && !sameIndex; ++i) {
        DeleteFileA(song.c_str());
        HANDLE h = CreateFileA(song.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        WriteFile(h, mine.data(), static_cast<DWORD>(mine.size()), &written, nullptr);
        CloseHandle(h);
        sameIndex = IndexOf(song) == index;
    }
    std::printf("the user's song.dat %s the leftover's index\n", sameIndex ? "took" : "did not take");
    EXPECT_EQ(platform::InspectName(song), NameHolder::UsersFile) << "the user's song.dat is the user's";

    Write(folder + "other.txt", "cde");
    ASSERT_TRUE(Convert(folder + "other.txt"));
    EXPECT_EQ(Read(song), mine) << "the next job leaves the user's song.dat byte for byte";
    EXPECT_FALSE(Exists(folder + "zo0009.tmp")) << "the next job removes a real leftover";
    EXPECT_EQ(MarkCount(), marks - 2) << "the records of the replaced leftover and of the removed one go";

    // A leftover changed by other hands, its size and time kept, is the
    // user's; one removed by other hands leaves no record behind.
    const std::string changed = folder + "changed.dat";
    LeaveWorkingFile(changed, "abc");
    LeaveWorkingFile(folder + "gone.dat", "gone");
    const int before = MarkCount();
    DeleteFileA((folder + "gone.dat").c_str());
    {
        HANDLE h = CreateFileA(changed.c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0,
                               nullptr);
        FILETIME time{};
        GetFileTime(h, nullptr, nullptr, &time);
        DWORD written = 0;
        WriteFile(h, "xyz", 3, &written, nullptr);
        SetFileTime(h, nullptr, nullptr, &time);
        CloseHandle(h);
    }
    EXPECT_EQ(platform::InspectName(changed), NameHolder::UsersFile) << "a leftover rewritten by other hands";
    platform::RemoveLeftovers(folder);
    EXPECT_EQ(Read(changed), "xyz") << "the rewritten file stays";
    EXPECT_EQ(MarkCount(), before - 2) << "the records of a changed and of a removed leftover go";
    for (const char* name : {"song.dat", "changed.dat", "other.txt", "other.wav"}) DeleteFileA((folder + name).c_str());
}

// A leftover the user edited anywhere in it, its size and time kept, is the
// user's: every byte counts, not the last ones written.  Records of files
// in other folders that went, or whose folder went, go when a sweep meets
// them.
TEST_F(Dll, EditedLeftoversAndRecordsOfOtherFolders)
{
    using platform::NameHolder;
    const std::string& folder = Texts;
    struct Case {
        const char* name;
        std::size_t size, at;  // the edit: 1000 bytes from at
    } cases[] = {{"zoplus.wav", 300000, 100000}, {"long.dat", 300000, 0}, {"short.part", 5000, 3000}};
    for (const auto& c : cases) {
        const std::string file = folder + c.name;
        LeaveWorkingFile(file, std::string(c.size, '\x7F'));
        ASSERT_EQ(platform::InspectName(file), NameHolder::Leftover) << c.name;
        HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        FILETIME time{};
        GetFileTime(h, nullptr, nullptr, &time);
        SetFilePointer(h, static_cast<LONG>(c.at), nullptr, FILE_BEGIN);
        const std::string edit(1000, 'e');
        DWORD written = 0;
        WriteFile(h, edit.data(), static_cast<DWORD>(edit.size()), &written, nullptr);
        SetFileTime(h, nullptr, nullptr, &time);
        CloseHandle(h);
        EXPECT_EQ(platform::InspectName(file), NameHolder::UsersFile) << c.name;
    }
    Write(folder + "edits.txt", "cde");
    ASSERT_TRUE(Convert(folder + "edits.txt"));
    for (const auto& c : cases) {
        const std::string bytes = Read(folder + c.name);
        EXPECT_TRUE(bytes.size() == c.size && bytes.substr(c.at, 1000) == std::string(1000, 'e')) << c.name << " stays";
        DeleteFileA((folder + c.name).c_str());
    }
    // Leftovers in two other folders: one folder goes whole, the other
    // loses its file; a third keeps its leftover, whose record stays.
    const int before = MarkCount();
    for (const char* sub : {"gone\\", "emptied\\", "kept\\"}) {
        CreateDirectoryA((folder + sub).c_str(), nullptr);
        LeaveWorkingFile(folder + sub + "x.dat", "left");
        ASSERT_EQ(platform::InspectName(folder + sub + "x.dat"), NameHolder::Leftover) << sub;
    }
    ASSERT_EQ(MarkCount(), before + 3);
    DeleteFileA((folder + "gone\\x.dat").c_str());
    RemoveDirectoryA((folder + "gone").c_str());
    DeleteFileA((folder + "emptied\\x.dat").c_str());
    ASSERT_TRUE(Convert(folder + "edits.txt"));
    EXPECT_EQ(MarkCount(), before + 1) << "the records of other folders' files that went go";
    EXPECT_EQ(platform::InspectName(folder + "kept\\x.dat"), NameHolder::Leftover);
    platform::RemoveLeftovers(folder + "kept\\");
    EXPECT_EQ(MarkCount(), before);
    for (const char* sub : {"emptied", "kept"}) RemoveDirectoryA((folder + sub).c_str());
    for (const char* name : {"edits.txt", "edits.wav"}) DeleteFileA((folder + name).c_str());
}

// A folder held open for a conversion cannot be renamed, moved or replaced
// meanwhile, nor can a folder above it: its path keeps naming it.
TEST_F(Dll, AHeldFolderStaysWhereItIs)
{
    const std::string& folder = Texts;
    CreateDirectoryA((folder + "outer").c_str(), nullptr);
    CreateDirectoryA((folder + "outer\\inner").c_str(), nullptr);
    {
        platform::FolderHandle held;
        held.Open(folder + "outer\\inner");
        EXPECT_FALSE(MoveFileA((folder + "outer\\inner").c_str(), (folder + "outer\\moved").c_str()))
            << "the held folder is renamed";
        EXPECT_FALSE(MoveFileA((folder + "outer").c_str(), (folder + "moved").c_str())) << "a folder above it is renamed";
    }
    EXPECT_TRUE(MoveFileA((folder + "outer\\inner").c_str(), (folder + "outer\\moved").c_str())) << "let go, it moves";
    RemoveDirectoryA((folder + "outer\\moved").c_str());
    RemoveDirectoryA((folder + "outer").c_str());
}

// A closed working file of a run that still runs (a finished MLD file
// waiting for its rename) is never swept; once that run has ended it is a
// leftover.
TEST_F(Dll, ARunningNeighboursFilesAreNeverSwept)
{
    if (winfiles::OneProcessOnly()) GTEST_SKIP() << "no second process can be started here";
    using platform::NameHolder;
    const std::string file = Texts + "neighbour.mld.part";
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string line = std::string("\"") + self + "\" /hold \"" + file + "\"";
    STARTUPINFOA info{};
    info.cb = sizeof info;
    PROCESS_INFORMATION child{};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &info, &child));
    CloseHandle(child.hThread);
    for (int i = 0; i < 3000 && !Exists(file); ++i) Sleep(10);
    Sleep(200);  // made and closed
    EXPECT_EQ(platform::InspectName(file), NameHolder::Busy);
    platform::RemoveLeftovers(Texts);
    EXPECT_TRUE(Exists(file)) << "a running neighbour's file stays";
    TerminateProcess(child.hProcess, 0);
    WaitForSingleObject(child.hProcess, 10000);
    CloseHandle(child.hProcess);
    EXPECT_EQ(platform::InspectName(file), NameHolder::Leftover) << "its run over, it is a leftover";
    platform::RemoveLeftovers(Texts);
    EXPECT_FALSE(Exists(file));
}

// Unloading the DLL while a job runs: the DLL stays, and so does the host.
// Last, since it lets go of the suite's own hold on the DLL.
TEST_F(Dll, UnloadingDuringAJob)
{
    const std::string& folder = Texts;
    std::string text = "m001t100";
    text += std::string(200, 'c');  // 62.5 s a note
    Write(folder + "long.txt", text);
    HMODULE again = LoadLibraryA("pelmo.dll");
    start((folder + "long.txt").c_str());
    Sleep(200);
    FreeLibrary(again);
    FreeLibrary(library);
    library = nullptr;
    Sleep(300);
    HMODULE stays = GetModuleHandleA("pelmo.dll");
    ASSERT_NE(stays, nullptr) << "the DLL stays loaded while its job runs";
    EXPECT_EQ(run(), 1) << "the job runs on after the unloading";
    reinterpret_cast<StopFn>(reinterpret_cast<void*>(GetProcAddress(stays, "zostop")))();
    for (int i = 0; i < 60000 && run() != 0; ++i) Sleep(1);
    EXPECT_EQ(run(), 0) << "the job ends at a stop";
    EXPECT_TRUE(!Exists(folder + "long.wav") && NoWorkingFilesLeft(folder, "long"))
        << "a stopped job leaves no WAV file of part of the text, nor a working file";
    DeleteFileA((folder + "long.txt").c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "/convert") {
        HMODULE lib = LoadLibraryA("pelmo.dll");
        if (!lib) return 2;
        run = reinterpret_cast<RunFn>(reinterpret_cast<void*>(GetProcAddress(lib, "zorun")));
        start = reinterpret_cast<StartFn>(reinterpret_cast<void*>(GetProcAddress(lib, "zow2wav")));
        if (!run || !start) return 2;
        return Convert(argv[2]) ? 0 : 1;
    }
    // A working file made and closed by a run that goes on (until killed).
    if (argc == 3 && std::string(argv[1]) == "/hold") {
        LeaveWorkingFile(argv[2], "waiting for its rename");
        Sleep(60000);
        return 0;
    }
    // A leftover of ours is ours only while the user owns it.
    if (argc == 3 && std::string(argv[1]) == "/leave") {
        LeaveWorkingFile(argv[2], "left");
        const bool left = platform::InspectName(argv[2]) == platform::NameHolder::Leftover;
        std::printf("%s\n", left ? "a leftover is left" : "FAILED: no leftover of ours was left");
        return left ? 0 : 1;
    }
    if (argc == 3 && std::string(argv[1]) == "/foreign") {
        const std::string file = argv[2];
        const bool theirs = platform::InspectName(file) == platform::NameHolder::UsersFile;
        platform::RemoveLeftovers(file.substr(0, file.rfind('\\') + 1));
        const bool stays = Read(file) == "left";
        std::printf("a leftover of another owner is %s and %s\n", theirs ? "theirs" : "FAILED: taken for ours",
                    stays ? "stays" : "FAILED: went");
        return theirs && stays ? 0 : 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        std::printf("usage: pelmo_wintest [GTEST-OPTIONS] TEXTS\\ LINUX\\\n");
        return 2;
    }
    Texts = argv[1];
    Linux = argv[2];
    return RUN_ALL_TESTS();
}
