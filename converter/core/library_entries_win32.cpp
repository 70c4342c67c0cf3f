#include "library_entries.h"

#include <windows.h>

#include "platform/io.h"
#include "platform/paths.h"

namespace converter {

bool FindLibrary(LibraryEntries& entries, std::string& error)
{
    char module[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, module, MAX_PATH);
    const std::string dll = platform::path::FolderWithSeparator(std::string(module, n)) + "pelmo.dll";
    // Loaded once and kept for the program's life.
    HMODULE library = LoadLibraryA(dll.c_str());
    if (!library) {
        error = dll + ": " + platform::SystemMessage(static_cast<int>(GetLastError()));
        return false;
    }
    auto find = [&](const char* name) {
        FARPROC entry = GetProcAddress(library, name);
        if (!entry) error = dll + ": no entry point " + name;
        return entry;
    };
    // The cast goes through a generic function type, as the system hands
    // out every entry point as one.
    entries.start = reinterpret_cast<decltype(entries.start)>(reinterpret_cast<void (*)()>(find("zow2wav")));
    entries.running = reinterpret_cast<decltype(entries.running)>(reinterpret_cast<void (*)()>(find("zorun")));
    entries.stop = reinterpret_cast<decltype(entries.stop)>(reinterpret_cast<void (*)()>(find("zostop")));
    return entries.start && entries.running && entries.stop;
}

}  // namespace converter
