// The Windows test program of pelmo.dll: loads the DLL as an outside program
// does, finds its exports by ordinal and by name, converts texts in the
// folder given as its argument, and checks the Windows path rules, the I/O
// error's messages and the safety of conversions (the folder lock, a
// read-only WAV file, two processes in one folder, unloading during a job).
//
//   pelmo_wintest.exe FOLDER\     (FOLDER holds one.txt, two.txt, Song.TXT)
//   pelmo_wintest.exe /convert TEXT   (converts one text and exits)
//   pelmo_wintest.exe /leave FILE     (leaves FILE as a killed job's leftover)
//   pelmo_wintest.exe /foreign FILE   (FILE, that leftover given to another
//                                      user, is that user's)
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "io_error_cases.h"
#include "path_cases.h"
#include "platform/folder_lock.h"
#include "platform/io.h"
#include "platform/working_files.h"
#include "win_check.h"

namespace {

using wincheck::Check;
using wincheck::Exists;
using wincheck::Read;
using wincheck::Summary;
using wincheck::Write;

using StopFn = void(__stdcall*)();
using RunFn = std::int32_t(__stdcall*)();
using StartFn = void(__stdcall*)(const char*);

RunFn run;
StartFn start;

void Convert(const std::string& path)
{
    start(path.c_str());
    for (int i = 0; i < 60000 && run() != 0; ++i) Sleep(1);
    Check(run() == 0, "the job ends: " + path);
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

void PathRules()
{
    namespace path = platform::path;
    Check(path::kHostRules == path::Rules::Windows, "the Windows build uses the Windows rules");
    for (const auto& c : pathcases::kFolderCases) {
        if (c.rules != path::Rules::Windows) continue;
        Check(path::FolderOf(c.path) == c.folder, std::string("FolderOf ") + c.path);
        Check(path::FolderWithSeparator(c.path) == c.withSep, std::string("FolderWithSeparator ") + c.path);
    }
    for (const auto& c : pathcases::kExtCases) {
        if (c.rules != path::Rules::Windows) continue;
        Check(path::ExtractFileExt(c.path) == c.ext, std::string("ExtractFileExt ") + c.path);
        Check(path::ChangeFileExt(c.path, ".wav") == c.changed, std::string("ChangeFileExt ") + c.path);
    }
    for (const auto& c : pathcases::kLowerCases)
        if (c.rules == path::Rules::Windows) Check(path::FoldCase(c.path) == c.lowered, std::string("FoldCase ") + c.path);
}

// The messages of the I/O error's kinds, and the kinds of failures the
// system reports, here in folder.
void ErrorMessages(const std::string& folder)
{
    for (const auto& fault : errorcases::MessageFaults()) Check(false, "error message: " + fault);
    for (const auto& fault : errorcases::ProvokedFaults(folder)) Check(false, "error kind: " + fault);
    Check(true, "the I/O error's kinds and messages");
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
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++count;
    } while (FindNextFileA(h, &data));
    FindClose(h);
    return count;
}

// A job that waits for its folder keeps zorun at 1; a stop ends the wait and
// nothing is made.  Another process (here: this program's own thread) holds
// the folder meanwhile.
void WaitForTheFolder(const std::string& folder, void(__stdcall* stop)())
{
    Write(folder + "wait.txt", "cde=gab");
    platform::FolderLock held;
    Check(held.Acquire(folder, {}), "the test takes the folder's lock");
    start((folder + "wait.txt").c_str());
    Sleep(300);
    Check(run() == 1, "a job waiting for its folder runs");
    Check(!Exists(folder + "wait.wav") && NoWorkingFilesLeft(folder, "wait"), "a waiting job makes nothing");
    stop();
    for (int i = 0; i < 60000 && run() != 0; ++i) Sleep(1);
    Check(run() == 0, "a stop ends the wait");
    Check(!Exists(folder + "wait.wav") && NoWorkingFilesLeft(folder, "wait"), "a stopped wait makes nothing");
    held.Release();
    Convert(folder + "wait.txt");
    Check(Read(folder + "wait.wav").substr(22, 2) == std::string("\x02\x00", 2), "the folder is free again");
    DeleteFileA((folder + "wait.txt").c_str());
    DeleteFileA((folder + "wait.wav").c_str());
}

// A read-only WAV file is not replaced, and the job leaves nothing behind.
void ReadOnlyWav(const std::string& folder)
{
    const std::string wav = folder + "ro.wav";
    Write(folder + "ro.txt", "cde=gab");
    Write(wav, "from before");
    SetFileAttributesA(wav.c_str(), FILE_ATTRIBUTE_READONLY);
    Convert(folder + "ro.txt");
    Check(Read(wav) == "from before", "a read-only WAV file stays as it was");
    Check(NoWorkingFilesLeft(folder, "ro"), "a job that may not replace its WAV file leaves nothing");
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
void TwoProcesses(const std::string& folder)
{
    std::string text = "m100t100";
    for (int i = 0; i < 40; ++i) text += "cdefgab";
    text += "=t100";
    for (int i = 0; i < 40; ++i) text += "o5gabcde";
    Write(folder + "same.txt", text);
    Convert(folder + "same.txt");
    const std::string alone = Read(folder + "same.wav");
    Check(alone.size() > 44, "same.wav made alone");
    for (int round = 0; round < 2; ++round) {
        DeleteFileA((folder + "same.wav").c_str());
        HANDLE children[2];
        for (auto& child : children) {
            child = StartConverting(folder + "same.txt");
            if (!child) {
                Check(false, "start a second process");
                return;
            }
        }
        for (HANDLE child : children) {
            WaitForSingleObject(child, 120000);
            DWORD code = 1;
            GetExitCodeProcess(child, &code);
            Check(code == 0, "a converting process ends well");
            CloseHandle(child);
        }
        Check(Read(folder + "same.wav") == alone, "two processes in one folder give the text's own WAV file");
        Check(NoWorkingFilesLeft(folder, "same"), "two processes in one folder leave no working files");
    }
    DeleteFileA((folder + "same.txt").c_str());
    DeleteFileA((folder + "same.wav").c_str());
}

// A working file that a killed job left is known as ours: the next job in
// its folder removes it, or takes its name.  A file of the user's under a
// working name stays, and so does one that a running job holds.
void Leftovers(const std::string& folder, bool oneProcess)
{
    using platform::NameHolder;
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
    Check(platform::InspectName(folder + "zo0001.tmp") == NameHolder::Leftover, "a killed job's file is a leftover");
    Check(platform::InspectName(folder + "zo0002.tmp") == NameHolder::UsersFile, "the user's file is the user's");
    Check(platform::InspectName(folder + "zo0003.tmp") == NameHolder::Busy, "a held working file is busy");
    Write(folder + "left.txt", "cde=gab");
    Convert(folder + "left.txt");
    Check(Read(folder + "left.wav").substr(22, 2) == std::string("\x02\x00", 2), "a job runs over leftovers");
    Check(!Exists(folder + "left.dat") && !Exists(folder + "zo0001.tmp") && !Exists(folder + "zoplus.wav"),
          "the next job removes the leftovers");
    Check(Read(folder + "zo0002.tmp") == "mine" && Read(folder + "mine.dat") == "mine",
          "the user's files under working names stay");
    Check(Exists(folder + "zo0003.tmp"), "a held working file stays");
    held.Close();
    platform::RemoveLeftovers(folder);
    Check(!Exists(folder + "zo0003.tmp"), "once let go, it is a leftover");
    Check(MarkCount() == marks - 3, "the leftovers' marks go with them");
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
    Check(platform::InspectName(folder + "zo0005.tmp") == NameHolder::UsersFile, "a mark names its file");
    Check(MarkCount() == before - 1, "a mark of another name goes");
    DeleteFileA((folder + "zo0005.tmp").c_str());
    if (oneProcess) return;

    // A job killed for real.
    std::string text = "m001t100";
    text += std::string(200, 'c');
    Write(folder + "kill.txt", text);
    HANDLE child = StartConverting(folder + "kill.txt");
    Check(child != nullptr, "start a converting process");
    if (!child) return;
    // Killed once the job is under way (its working file made and marked).
    for (int i = 0; i < 2000 && platform::InspectName(folder + "kill.dat") != NameHolder::Busy; ++i) Sleep(10);
    TerminateProcess(child, 9);
    WaitForSingleObject(child, 10000);
    CloseHandle(child);
    const NameHolder left = platform::InspectName(folder + "kill.dat");
    Check(left == NameHolder::Leftover,
          "a killed job leaves a leftover of ours (found " + std::to_string(static_cast<int>(left)) + ")");
    Write(folder + "kill.txt", "cde");
    Convert(folder + "kill.txt");
    Check(Exists(folder + "kill.wav") && NoWorkingFilesLeft(folder, "kill"), "the text's next job is made whole");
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
void UsersFileUnderAKilledJobsName(const std::string& folder, bool oneProcess)
{
    using platform::NameHolder;
    const std::string song = folder + "song.dat";
    if (oneProcess) {
        LeaveWorkingFile(song, std::string(70000, '\x80'));
    } else {
        Write(folder + "song.txt", "m001t100" + std::string(200, 'c'));
        HANDLE child = StartConverting(folder + "song.txt");
        Check(child != nullptr, "start a converting process");
        if (!child) return;
        for (int i = 0; i < 2000 && platform::InspectName(song) != NameHolder::Busy; ++i) Sleep(10);
        Sleep(50);
        TerminateProcess(child, 9);
        WaitForSingleObject(child, 10000);
        CloseHandle(child);
        DeleteFileA((folder + "song.txt").c_str());
    }
    Check(platform::InspectName(song) == NameHolder::Leftover, "the killed job's song.dat is a leftover");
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
    Check(platform::InspectName(song) == NameHolder::UsersFile, "the user's song.dat is the user's");

    Write(folder + "other.txt", "cde");
    Convert(folder + "other.txt");
    Check(Read(song) == mine, "the next job leaves the user's song.dat byte for byte");
    Check(!Exists(folder + "zo0009.tmp"), "the next job removes a real leftover");
    Check(MarkCount() == marks - 2, "the records of the replaced leftover and of the removed one go");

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
    Check(platform::InspectName(changed) == NameHolder::UsersFile, "a leftover rewritten by other hands is the user's");
    platform::RemoveLeftovers(folder);
    Check(Read(changed) == "xyz", "the rewritten file stays");
    Check(MarkCount() == before - 2, "the records of a changed and of a removed leftover go");
    for (const char* name : {"song.dat", "changed.dat", "other.txt", "other.wav"}) DeleteFileA((folder + name).c_str());
}

// Unloading the DLL while a job runs: the DLL stays, and so does the host.
void UnloadDuringAJob(const std::string& folder)
{
    std::string text = "m001t100";
    text += std::string(200, 'c');  // 62.5 s a note
    Write(folder + "long.txt", text);
    HMODULE again = LoadLibraryA("pelmo.dll");
    start((folder + "long.txt").c_str());
    Sleep(200);
    FreeLibrary(again);
    FreeLibrary(GetModuleHandleA("pelmo.dll"));
    Sleep(300);
    Check(GetModuleHandleA("pelmo.dll") != nullptr, "the DLL stays loaded while its job runs");
    Check(run() == 1, "the job runs on after the unloading");
    reinterpret_cast<StopFn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("pelmo.dll"), "zostop")))();
    for (int i = 0; i < 60000 && run() != 0; ++i) Sleep(1);
    Check(run() == 0, "the job ends at a stop");
    Check(!Exists(folder + "long.wav") && NoWorkingFilesLeft(folder, "long"),
          "a stopped job leaves no WAV file of part of the text, nor a working file");
    DeleteFileA((folder + "long.txt").c_str());
    DeleteFileA((folder + "long.wav").c_str());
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
        Convert(argv[2]);
        return wincheck::failed ? 1 : 0;
    }
    // A leftover of ours is ours only while the user owns it.
    if (argc == 3 && std::string(argv[1]) == "/leave") {
        LeaveWorkingFile(argv[2], "left");
        Check(platform::InspectName(argv[2]) == platform::NameHolder::Leftover, "a leftover is left");
        return Summary();
    }
    if (argc == 3 && std::string(argv[1]) == "/foreign") {
        const std::string file = argv[2];
        Check(platform::InspectName(file) == platform::NameHolder::UsersFile, "a leftover of another owner is theirs");
        platform::RemoveLeftovers(file.substr(0, file.rfind('\\') + 1));
        Check(Read(file) == "left", "a leftover of another owner stays");
        return Summary();
    }
    if (argc < 2) {
        std::printf("usage: pelmo_wintest FOLDER\\ [/one-process]\n");
        return 2;
    }
    const std::string folder = argv[1];
    // Where no second process of the test program can be started (a 32-bit
    // Wine under an emulator), the two-process case is left to another run.
    const bool oneProcess = argc >= 3 && std::string(argv[2]) == "/one-process";
    PathRules();
    ErrorMessages(folder);

    HMODULE lib = LoadLibraryA("pelmo.dll");
    Check(lib != nullptr, "LoadLibraryA pelmo.dll");
    if (!lib) return Summary();
    auto byOrdinal = [&](int n) { return reinterpret_cast<void*>(GetProcAddress(lib, MAKEINTRESOURCEA(n))); };
    auto byName = [&](const char* n) { return reinterpret_cast<void*>(GetProcAddress(lib, n)); };
    Check(byOrdinal(1) && byOrdinal(1) == byName("zostop"), "zostop is ordinal 1");
    Check(byOrdinal(2) && byOrdinal(2) == byName("zorun"), "zorun is ordinal 2");
    Check(byOrdinal(3) && byOrdinal(3) == byName("zow2wav"), "zow2wav is ordinal 3");
    Check(byOrdinal(4) == nullptr, "no fourth export");
    auto stop = reinterpret_cast<StopFn>(byOrdinal(1));
    run = reinterpret_cast<RunFn>(byOrdinal(2));
    start = reinterpret_cast<StartFn>(byOrdinal(3));
    if (!stop || !run || !start) return Summary();

    Check(run() == 0, "no job at first");
    stop();
    Convert(folder + "one.txt");
    Check(Exists(folder + "one.wav"), "one.wav written");
    const int marks = MarkCount();
    Convert(folder + "two.txt");
    Check(Read(folder + "two.wav").substr(22, 2) == std::string("\x02\x00", 2), "two.wav is stereo");
    Check(MarkCount() == marks, "a whole conversion leaves no mark behind");
    Check(!Exists(folder + "zowavS.wav") && !Exists(folder + "zoplus.wav"), "no working files left");

    // The name is lower-cased as a whole, folder included; the file system
    // does not mind the folder's case.
    Convert(folder + "Song.TXT");
    Check(StoredName(folder + "song.wav") == "song.wav", "Song.TXT gives song.wav");

    Write(folder + "tune.DAT", "cde");
    Convert(folder + "tune.DAT");
    Check(Read(folder + "tune.DAT") == "cde" && !Exists(folder + "tune.wav"), "tune.DAT is refused");

    // A text in a drive's root: its working files lie there too.
    const std::string root = "C:\\pelmo-root-test.txt";
    Write(root, "cde=gab");
    Convert(root);
    Check(Read("C:\\pelmo-root-test.wav").substr(22, 2) == std::string("\x02\x00", 2), "a root text becomes stereo");
    Check(!Exists("C:\\zowavS.wav") && !Exists("C:\\zoplus.wav"), "no working files left in the root");
    DeleteFileA(root.c_str());
    DeleteFileA("C:\\pelmo-root-test.wav");

    // A WAV file from before is replaced whole.
    Convert(folder + "one.txt");
    WaitForTheFolder(folder, stop);
    ReadOnlyWav(folder);
    if (!oneProcess) TwoProcesses(folder);
    Leftovers(folder, oneProcess);
    UsersFileUnderAKilledJobsName(folder, oneProcess);
    UnloadDuringAJob(folder);

    return Summary();
}
