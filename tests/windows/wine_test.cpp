// The Windows test program of pelmo.dll: loads the DLL as an outside program
// does, finds its exports by ordinal and by name, converts texts in the
// folder given as its argument, and checks the Windows path rules.
//
//   pelmo_wintest.exe FOLDER\     (FOLDER holds one.txt, two.txt, Song.TXT)
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "path_cases.h"

namespace {

int passed = 0;
int failed = 0;

void Check(bool ok, const std::string& what)
{
    if (ok) {
        ++passed;
    } else {
        ++failed;
        std::printf("FAILED: %s\n", what.c_str());
    }
}

// The count of checks; non-zero when any failed.
int Summary()
{
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}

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

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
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
        if (c.rules == path::Rules::Windows) Check(path::LowerPath(c.path) == c.lowered, std::string("LowerPath ") + c.path);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::printf("usage: pelmo_wintest FOLDER\\\n");
        return 2;
    }
    const std::string folder = argv[1];
    PathRules();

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
    Convert(folder + "two.txt");
    Check(Read(folder + "two.wav").substr(22, 2) == std::string("\x02\x00", 2), "two.wav is stereo");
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

    return Summary();
}
