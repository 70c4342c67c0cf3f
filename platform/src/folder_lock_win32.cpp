// The folder lock on Windows: a file in the user's own temporary folder
// (RuntimeFolder), named after the folder's volume serial number and file
// index, open with no sharing while held, so that every spelling of one
// folder meets the same lock and no other user can hold it (a named object
// in the global namespace could be made and held by anybody).  The file goes
// when its holder closes it, also when the holder dies.
#include "platform/folder_lock.h"

#include <windows.h>

#include <cstdio>

#include "platform/io.h"
#include "platform/session.h"

namespace platform {

namespace {

constexpr DWORD kRetryMs = 2;

// The lock file of folder, or empty with error set.
std::string LockFileOf(const std::string& folder, int& error)
{
    HANDLE dir = CreateFileA(folder.empty() ? "." : folder.c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (dir == INVALID_HANDLE_VALUE) {
        error = static_cast<int>(GetLastError());
        return {};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL known = GetFileInformationByHandle(dir, &info);
    error = known ? 0 : static_cast<int>(GetLastError());
    CloseHandle(dir);
    if (!known) return {};
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = ERROR_DIRECTORY;
        return {};
    }
    std::string runtime;
    try {
        runtime = RuntimeFolder();
    } catch (const EInOutError& e) {
        error = e.ErrorCode() != 0 ? e.ErrorCode() : ERROR_ACCESS_DENIED;
        return {};
    }
    char name[80];
    std::snprintf(name, sizeof name, "\\folder-%08lX-%08lX%08lX.lock", static_cast<unsigned long>(info.dwVolumeSerialNumber),
                  static_cast<unsigned long>(info.nFileIndexHigh), static_cast<unsigned long>(info.nFileIndexLow));
    return runtime + name;
}

// The lock file opened alone, or INVALID_HANDLE_VALUE with the last error set.
HANDLE OpenAlone(const std::string& path)
{
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

}  // namespace

FolderLock::~FolderLock()
{
    Release();
}

int FolderLock::Problem(const std::string& folder)
{
    int error = 0;
    LockFileOf(folder, error);
    return error;
}

bool FolderLock::Acquire(const std::string& folder, const std::function<bool()>& stopRequested)
{
    Release();
    int error = 0;
    const std::string path = LockFileOf(folder, error);
    if (path.empty()) return false;
    // A file about to go refuses to be opened for a moment; one that keeps
    // refusing is not to be had.
    int denied = 0;
    for (;;) {
        HANDLE file = OpenAlone(path);
        if (file != INVALID_HANDLE_VALUE) {
            file_ = file;
            return true;
        }
        // Held (or about to go, while its holder closes it).
        const DWORD failed = GetLastError();
        if (failed != ERROR_SHARING_VIOLATION && (failed != ERROR_ACCESS_DENIED || ++denied > 1000)) return false;
        if (stopRequested && stopRequested()) return false;
        Sleep(kRetryMs);
    }
}

bool FolderLock::Busy(const std::string& folder)
{
    int error = 0;
    const std::string path = LockFileOf(folder, error);
    if (path.empty()) return false;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

void FolderLock::Release() noexcept
{
    if (!file_) return;
    CloseHandle(static_cast<HANDLE>(file_));
    file_ = nullptr;
}

}  // namespace platform
