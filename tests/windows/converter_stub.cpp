// A stand-in for the converter in the editor's Windows test: copied beside the
// test program as pelmo.exe, it appends the command line it was started with
// to pelmo-args.txt in its own folder, one line each start, and ends.
#include <windows.h>

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    std::string record = module;
    record.resize(record.rfind('\\') + 1);
    record += "pelmo-args.txt";
    const std::string line = std::string(GetCommandLineA()) + "\n";
    // Two stubs started at once may both be appending: the file is retried
    // while the other holds it.
    for (int attempt = 0; attempt < 200; ++attempt) {
        HANDLE file = CreateFileA(record.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
            CloseHandle(file);
            return 0;
        }
        Sleep(10);
    }
    return 1;
}
