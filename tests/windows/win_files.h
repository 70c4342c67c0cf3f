// What the Windows test programs share: whole-file reads and writes, and
// where the running program and the test's folders lie.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace winfiles {

inline std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The running program's folder with its final backslash.
inline std::string OwnFolder()
{
    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    std::string folder = module;
    folder.resize(folder.rfind('\\') + 1);
    return folder;
}

// True where this program can start no second process of its kind (a
// 32-bit Wine under an emulator): the runner says so.
inline bool OneProcessOnly()
{
    const char* one = std::getenv("WINE_RUN_ONE_PROCESS");
    return one && std::string(one) == "1";
}

// The file into which the sound system writes what is played, as a Windows
// path; empty when the runner sends sound nowhere to be looked at.
inline std::string PlayedFile()
{
    const char* played = std::getenv("WINE_RUN_PLAYED");
    return played ? played : "";
}

}  // namespace winfiles
