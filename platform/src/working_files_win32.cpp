// Working files on Windows: the mark is a record in the user's own folder
// ("working" in RuntimeFolder), named by the file's volume and index and
// holding its name; the hold is the open file itself, which lets nobody
// else open it alone.  A record and a file must agree in both to make a
// leftover of ours.  Links are seen through by SameFile, not resolved into
// names.
#include "platform/working_files.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "platform/io.h"
#include "platform/paths.h"
#include "platform/session.h"
#include "working_mark.h"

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

// The folder of the records, made the first time it is asked for; empty
// when the user's folder cannot be had.
std::string RecordFolder()
{
    static const std::string folder = [] {
        try {
            const std::string made = RuntimeFolder() + "\\working";
            CreateDirectoryA(made.c_str(), nullptr);
            return made;
        } catch (const EInOutError&) {
            return std::string();
        }
    }();
    return folder;
}

// Where the record of the file with info lies; empty when the user's folder
// cannot be had.
std::string RecordOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    const std::string folder = RecordFolder();
    if (folder.empty()) return {};
    char name[40];
    std::snprintf(name, sizeof name, "\\%08lX-%08lX%08lX", static_cast<unsigned long>(info.dwVolumeSerialNumber),
                  static_cast<unsigned long>(info.nFileIndexHigh), static_cast<unsigned long>(info.nFileIndexLow));
    return folder + name;
}

// The name a record holds for the file at path: its own name, lower-cased.
std::string RecordName(const std::string& path)
{
    return path::LowerAZ(path::FileNameOf(path));
}

// True when path lies on a volume whose files keep their index for good
// (NTFS and ReFS count each reuse of an index in it): only there can an
// index prove a file ours.  FAT volumes make it of the directory entry, so
// that a new file of the user's may have a killed job's index.
bool LastingIndexes(const std::string& path)
{
    char root[MAX_PATH + 1] = {};
    char system[MAX_PATH + 1] = {};
    if (!GetVolumePathNameA(path.c_str(), root, MAX_PATH) ||
        !GetVolumeInformationA(root, nullptr, 0, nullptr, nullptr, nullptr, system, MAX_PATH))
        return false;
    const std::string name = system;
    return name == "NTFS" || name == "ReFS";
}

// The names the record of the file with info holds (one to a line), or
// nothing when it has none.
std::string RecordedNames(const BY_HANDLE_FILE_INFORMATION& info)
{
    const std::string record = RecordOf(info);
    if (record.empty()) return {};
    HANDLE h = CreateFileA(record.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    char text[2 * MAX_PATH + 2] = {};
    DWORD got = 0;
    const bool read = ReadFile(h, text, sizeof text, &got, nullptr) != 0;
    CloseHandle(h);
    return read ? std::string(text, got) : std::string();
}

// True when the record of the file with info names the file at path.  A
// record of the index that names another file is stale (its file went by
// other hands) and goes.
bool Recorded(const std::string& path, const BY_HANDLE_FILE_INFORMATION& info)
{
    const std::string names = RecordedNames(info);
    if (names.empty()) return false;
    const std::string name = RecordName(path);
    std::size_t at = 0;
    while (at <= names.size()) {
        const std::size_t end = std::min(names.find('\n', at), names.size());
        if (names.compare(at, end - at, name) == 0) return true;
        at = end + 1;
    }
    DeleteFileA(RecordOf(info).c_str());
    return false;
}

// True when somebody holds the file at path (an open working file): it
// cannot be opened alone.
bool Held(const std::string& path)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return true;  // cannot be looked at: treated as taken
    CloseHandle(h);
    return false;
}

// Records the file with info as a working file of ours under names (one
// to a line).
void WriteRecord(const BY_HANDLE_FILE_INFORMATION& info, const std::string& names)
{
    const std::string record = RecordOf(info);
    if (record.empty()) return;
    HANDLE h = CreateFileA(record.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    const bool whole = WriteFile(h, names.data(), static_cast<DWORD>(names.size()), &written, nullptr) != 0 &&
                       written == names.size();
    CloseHandle(h);
    if (!whole) DeleteFileA(record.c_str());
}

// Removes the record of the file at path, if it has one.
void Forget(const std::string& path)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!Identity(path, info)) return;
    const std::string record = RecordOf(info);
    if (!record.empty()) DeleteFileA(record.c_str());
}

}  // namespace

void ReadyToMark()
{
    RecordFolder();
}

void MarkWorking(void* handle, const std::string& path)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (LastingIndexes(path) && GetFileInformationByHandle(static_cast<HANDLE>(handle), &info))
        WriteRecord(info, RecordName(path));
}

std::string WorkingRecord(const std::string& path)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!IsWorkingFileName(path::FileNameOf(path)) || !Identity(path, info)) return {};
    return RecordOf(info);
}

void BeforeRename(const std::string& from, const std::string& to)
{
    // Both names until the rename is done: a job killed meanwhile leaves a
    // file known under either.
    BY_HANDLE_FILE_INFORMATION info;
    if (!IsWorkingFileName(path::FileNameOf(to)) || !Identity(from, info) || !Recorded(from, info)) return;
    WriteRecord(info, RecordName(from) + "\n" + RecordName(to));
}

void FollowRename(const std::string& from, const std::string& to)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!Identity(to, info) || !Recorded(from, info)) return;
    if (IsWorkingFileName(path::FileNameOf(to)))
        WriteRecord(info, RecordName(to));
    else
        DeleteFileA(RecordOf(info).c_str());
}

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
    if (!Identity(path, info)) return NameHolder::UsersFile;
    if (info.nNumberOfLinks > 1) return NameHolder::HardLinked;
    if (!Recorded(path, info)) return NameHolder::UsersFile;
    return Held(path) ? NameHolder::Busy : NameHolder::Leftover;
}

bool ClearLeftover(const std::string& path)
{
    switch (InspectName(path)) {
    case NameHolder::Nothing: return true;
    case NameHolder::Leftover: {
        BY_HANDLE_FILE_INFORMATION info;
        const bool known = Identity(path, info);
        if (!DeleteFileA(path.c_str())) return GetLastError() == ERROR_FILE_NOT_FOUND;
        const std::string record = known ? RecordOf(info) : std::string();
        if (!record.empty()) DeleteFileA(record.c_str());
        return true;
    }
    default: return false;
    }
}

void RemoveLeftovers(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = found.cFileName;
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsWorkingFileName(name)) ClearLeftover(folder + name);
    } while (FindNextFileA(h, &found));
    FindClose(h);
}

void Unmark(const std::string& path)
{
    Forget(path);
}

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
