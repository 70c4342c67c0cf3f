/*
 * Pins a loaded module by an address inside it, and loads a library to look up one entry by name,
 * giving null and an error text on failure.
 */
#include "platform/module.h"

#include <windows.h>

#include "platform/io.h"

namespace platform {

void KeepModuleLoaded(const void* address) noexcept
{
    // A pinned module stays loaded until the process ends, whatever
    // FreeLibrary calls follow.
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       static_cast<const char*>(address), &module);
}

void* LoadModuleEntry(const std::string& path, const char* entry, std::string& error)
{
    // The flag makes the search for the library's own dependencies start in its folder, given a
    // full path.
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    FARPROC found = module ? GetProcAddress(module, entry) : nullptr;
    if (!found) {
        error = path + ": " + SystemMessage(static_cast<int>(GetLastError()));
        return nullptr;
    }
    return reinterpret_cast<void*>(found);
}

}  // namespace platform
