// The loaded module (shared library) that holds a piece of code.
#pragma once

namespace platform {

// Keeps the module that holds address loaded until the process ends, however
// often it is unloaded afterwards: a thread that still runs its code must
// not lose it.  Does nothing for code of the program itself.
void KeepModuleLoaded(const void* address) noexcept;

}  // namespace platform
