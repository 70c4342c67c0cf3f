// The user's session on Windows.
#include "platform/session.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <cstdio>

#include "platform/io.h"

namespace platform {

ThreadLocale::ThreadLocale() = default;
ThreadLocale::~ThreadLocale() = default;

bool HasTerminal()
{
    // Somebody reads the messages: a console shared with the program that
    // started this one (a command prompt), or a file or pipe they go to.  A
    // console that the system made for this program alone (as for a console
    // program started from a window program) is read by nobody.
    DWORD processes[2] = {};
    const DWORD sharing = GetConsoleProcessList(processes, 2);
    if (sharing > 1) return true;
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        HANDLE h = GetStdHandle(which);
        if (h == nullptr || h == INVALID_HANDLE_VALUE) continue;
        const DWORD type = GetFileType(h);
        if (type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE) return true;
        // Without a console of its own, a character device is somebody's
        // terminal.
        if (sharing == 0 && type == FILE_TYPE_CHAR) return true;
    }
    return false;
}

bool StandardOutputAttached()
{
    HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
    return h != nullptr && h != INVALID_HANDLE_VALUE;
}

void BinaryStandardOutput()
{
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

bool HasDisplay()
{
    // A program the user starts has the desktop to show windows on.
    return true;
}

bool UserLanguageIsJapanese()
{
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

std::string RuntimeFolder()
{
    char temp[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathA(sizeof temp, temp);
    if (n == 0 || n > MAX_PATH) throw EInOutError(static_cast<int>(GetLastError()), "%TEMP%", "cannot find");
    const std::string own = std::string(temp, n) + "pelmo";
    if (!CreateDirectoryA(own.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        throw EInOutError(static_cast<int>(GetLastError()), own, "cannot create");
    return own;
}

std::string SettingsFolder(bool create)
{
    char appData[MAX_PATH + 1] = {};
    const DWORD n = GetEnvironmentVariableA("APPDATA", appData, sizeof appData);
    if (n == 0 || n > MAX_PATH) return "";
    const std::string folder = std::string(appData, n) + "\\pelmo";
    if (create && !CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        throw EInOutError(static_cast<int>(GetLastError()), folder, "cannot create");
    return folder + "\\";
}

}  // namespace platform
