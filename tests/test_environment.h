// The environment every test program runs in, set by the program itself at
// its start so that no caller's display, locale or language reaches the
// tests (a test that needs another language or display says so itself).
#pragma once

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace testutil {

// The variables and their values; an empty value is set as empty, which the
// programs under test read as "not given".
inline std::vector<std::pair<std::string, std::string>> TestEnvironment(bool offscreenWindows)
{
    return {
        {"DISPLAY", ""},
        {"WAYLAND_DISPLAY", ""},
        {"QT_QPA_PLATFORM", offscreenWindows ? "offscreen" : ""},
        // Qt's windows need a UTF-8 locale; the command-line programs are
        // tested in the plain C locale they must also work in.
        {"LC_ALL", offscreenWindows ? "C.UTF-8" : "C"},
        {"LANGUAGE", ""},
    };
}

inline void UseTestEnvironment(bool offscreenWindows)
{
    for (const auto& [name, value] : TestEnvironment(offscreenWindows))
        ::setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace testutil
