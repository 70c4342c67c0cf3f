// The synthesis library's three entry points as the converter reaches them:
// on POSIX systems the library is linked; on Windows it is loaded from
// pelmo.dll in the converter's own folder, so that a missing or broken
// library is reported by its path like any other failure.
#pragma once

#include <cstdint>
#include <string>

#include "pelmo.h"

namespace converter {

struct LibraryEntries {
    void(PELMO_CALL* start)(const char* textPath) = nullptr;  // zow2wav
    std::int32_t(PELMO_CALL* running)() = nullptr;            // zorun
    void(PELMO_CALL* stop)() = nullptr;                       // zostop
};

// The entry points, or false with the reason in error.
bool FindLibrary(LibraryEntries& entries, std::string& error);

}  // namespace converter
