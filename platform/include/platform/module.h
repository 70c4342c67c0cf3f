// Loaded modules (shared libraries): the one that holds a piece of code, and
// modules loaded by path for an entry point they export.
#pragma once

#include <string>

namespace platform {

// Keeps the module that holds address loaded until the process ends, however
// often it is unloaded afterwards: a thread that still runs its code must
// not lose it.  Does nothing for code of the program itself.
void KeepModuleLoaded(const void* address) noexcept;

// Loads the module file at path (kept until the process ends) and gives the
// address of its export entry; nullptr, with the system's reason in error,
// when the module cannot be loaded or has no such export.
void* LoadModuleEntry(const std::string& path, const char* entry, std::string& error);

}  // namespace platform
