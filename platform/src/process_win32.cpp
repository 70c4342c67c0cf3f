// Starting other programs on Windows.
#include "platform/process.h"

#include <windows.h>

#include "platform/io.h"

namespace platform {

void StartCommandLine(const std::string& program, const std::string& commandLine)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION process{};
    // CreateProcessA may write into the command line it is given.
    std::string line = commandLine;
    if (!CreateProcessA(program.empty() ? nullptr : program.c_str(), line.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &startup, &process))
        throw EInOutError(static_cast<int>(GetLastError()), program.empty() ? commandLine : program, "cannot start");
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

std::string ProgramFile()
{
    std::string own(MAX_PATH, '\0');
    for (;;) {
        const DWORD n = GetModuleFileNameA(nullptr, own.data(), static_cast<DWORD>(own.size()));
        if (n == 0) return {};
        if (n < own.size()) {
            own.resize(n);
            return own;
        }
        own.resize(own.size() * 2);
    }
}

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    if (auto words = UnquotedArguments(GetCommandLineA(), ProgramFile())) return *words;
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::optional<std::string> ProgramArgumentText()
{
    return UnquotedArgumentText(GetCommandLineA(), ProgramFile());
}

}  // namespace platform
