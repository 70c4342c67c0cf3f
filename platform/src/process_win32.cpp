// Starting other programs on Windows.
#include "platform/process.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/channel.h"
#include "platform/io.h"

namespace platform {

namespace {

// This program's environment with the channel's variable naming handle
// (and never an inherited one), as a block for CreateProcessA.
std::vector<char> EnvironmentWithChannel(HANDLE handle)
{
    // The "=" belongs to the prefix so that a longer variable name that merely begins with the
    // channel's name is kept.
    const std::string prefix = std::string(kChannelVariable) + "=";
    std::vector<char> block;
    if (char* strings = GetEnvironmentStringsA()) {
        // The strings lie end to end, each closed by a NUL, and an empty string marks the end of
        // them all.
        for (const char* e = strings; *e; e += std::strlen(e) + 1) {
            if (_strnicmp(e, prefix.c_str(), prefix.size()) == 0) continue;
            block.insert(block.end(), e, e + std::strlen(e) + 1);
        }
        FreeEnvironmentStringsA(strings);
    }
    const std::string own = prefix + std::to_string(reinterpret_cast<std::uintptr_t>(handle));
    // The extra byte copies the string's own NUL; the one pushed after it closes the block.
    block.insert(block.end(), own.c_str(), own.c_str() + own.size() + 1);
    block.push_back('\0');
    return block;
}

// Closes a handle when it goes out of scope.
struct Owned {
    HANDLE h = nullptr;
    ~Owned()
    {
        if (h) CloseHandle(h);
    }
};

}  // namespace

// Starts the program with one pipe end handed down and returns the reader for the other. This
// process's copy of the write end closes on return or throw: a pipe reports its end only once
// every write handle is closed, so a copy kept here would leave the reader waiting after the
// started program has gone.
ChannelReader StartCommandLineWithChannel(const std::string& program, const std::string& commandLine)
{
    const std::string named = program.empty() ? commandLine : program;
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    // Neither end is inheritable: the one program started is handed the
    // write end by name, and no other program started meanwhile gets it.
    if (!CreatePipe(&readEnd, &writeEnd, nullptr, 0)) throw EInOutError(static_cast<int>(GetLastError()), named, "cannot start");
    ChannelReader reader(reinterpret_cast<std::intptr_t>(readEnd));
    Owned write{writeEnd};
    SIZE_T size = 0;
    // This first call is expected to fail: it only reports through size how many bytes the list
    // needs.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> attributes(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size))
        throw EInOutError(static_cast<int>(GetLastError()), named, "cannot start");
    // Declared after the buffer and the write end, so the list is torn down before the memory and
    // the handle it refers to.
    struct ListDone {
        LPPROC_THREAD_ATTRIBUTE_LIST l;
        ~ListDone() { DeleteProcThreadAttributeList(l); }
    } done{list};
    // A handle must be inheritable to stand in the list, and the list then narrows what this child
    // inherits to that one handle. The list keeps the address of write.h, not its value, so write
    // must outlive it.
    if (!SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) ||
        !UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &write.h, sizeof write.h, nullptr,
                                   nullptr))
        throw EInOutError(static_cast<int>(GetLastError()), named, "cannot start");
    STARTUPINFOEXA startup{};
    // The size is that of the extended structure; together with EXTENDED_STARTUPINFO_PRESENT it
    // makes the system look at lpAttributeList.
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW;
    startup.StartupInfo.wShowWindow = SW_SHOW;
    startup.lpAttributeList = list;
    // An inherited handle has the same value in the child, so the number written here is usable
    // there as it stands.
    std::vector<char> environment = EnvironmentWithChannel(writeEnd);
    PROCESS_INFORMATION process{};
    std::string line = commandLine;
    // Inheritance must be on for the handle list to work. With no program given, Windows takes it
    // from the start of the command line.
    if (!CreateProcessA(program.empty() ? nullptr : program.c_str(), line.data(), nullptr, nullptr, TRUE,
                        EXTENDED_STARTUPINFO_PRESENT, environment.data(), nullptr, &startup.StartupInfo, &process))
        throw EInOutError(static_cast<int>(GetLastError()), named, "cannot start");
    // Closing these handles does not end the child; it runs on without being waited for.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return reader;
}

void StartCommandLine(const std::string& program, const std::string& commandLine)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION process{};
    // CreateProcessA may write into the command line it is given.
    std::string line = commandLine;
    // Inheritance is off, so the child gets no pipe end that StartCommandLineWithChannel has made
    // inheritable in the meantime.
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
        // A path that does not fit is cut and the buffer's full size returned, so only a smaller n
        // is a whole path. Otherwise the buffer doubles, from 260 to 520 and so on.
        if (n < own.size()) {
            own.resize(n);
            return own;
        }
        own.resize(own.size() * 2);
    }
}

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    // The raw line is split at blanks unless a quote remains after the program; then the runtime's
    // own argv is used, less its first entry if there is one.
    if (auto words = UnquotedArguments(GetCommandLineA(), ProgramFile())) return *words;
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::optional<std::string> ProgramArgumentText()
{
    return UnquotedArgumentText(GetCommandLineA(), ProgramFile());
}

}  // namespace platform
