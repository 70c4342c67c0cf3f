// Counted checks closing on the plain "N passed, N failed" line.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

#include "win_files.h"

namespace wincheck {

inline int passed = 0;
inline int failed = 0;

inline void Check(bool ok, const std::string& what)
{
    if (ok) {
        ++passed;
    } else {
        ++failed;
        std::printf("FAILED: %s\n", what.c_str());
    }
}

// Prints the count of checks; non-zero when any failed.
inline int Summary()
{
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}

using winfiles::Exists;
using winfiles::OwnFolder;
using winfiles::Read;
using winfiles::Write;

}  // namespace wincheck
