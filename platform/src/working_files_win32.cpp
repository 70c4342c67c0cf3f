// Working files on Windows: no mark is kept, so no file is taken for a
// leftover and every file under a working name stays as it is.  Links are
// seen through by SameFile, not resolved into names.
#include "platform/working_files.h"

#include <windows.h>

namespace platform {

namespace {

// The volume and index of the file at path (links followed); false when it
// cannot be opened.
bool Identity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info)
{
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    return ok;
}

}  // namespace

NameHolder InspectName(const std::string& path)
{
    const DWORD a = GetFileAttributesA(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? NameHolder::Nothing
                                                                             : NameHolder::UsersFile;
    }
    if (a & FILE_ATTRIBUTE_REPARSE_POINT) return NameHolder::Link;
    if (a & FILE_ATTRIBUTE_DIRECTORY) return NameHolder::NoPlainFile;
    BY_HANDLE_FILE_INFORMATION info;
    if (Identity(path, info) && info.nNumberOfLinks > 1) return NameHolder::HardLinked;
    return NameHolder::UsersFile;
}

bool ClearLeftover(const std::string& path)
{
    return InspectName(path) == NameHolder::Nothing;
}

void RemoveLeftovers(const std::string&) {}

void Unmark(const std::string&) {}

bool SameFile(const std::string& a, const std::string& b)
{
    BY_HANDLE_FILE_INFORMATION ia, ib;
    return Identity(a, ia) && Identity(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

std::string RealPath(const std::string& path)
{
    // Links are rare here; SameFile sees through them.
    return path;
}

bool IsReadOnlyFile(const std::string& path)
{
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY) && (a & FILE_ATTRIBUTE_READONLY);
}

int PathError(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES ? 0 : static_cast<int>(GetLastError());
}

}  // namespace platform
