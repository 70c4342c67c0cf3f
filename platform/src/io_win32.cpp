// File services on Windows: the system's own file calls, files shared for
// reading and writing with other programs.
#include "platform/io.h"

#include <windows.h>

#include <algorithm>

#include "platform/paths.h"
#include "platform/src/working_mark.h"

namespace platform {

// The text comes in the system's own words without its trailing line break. A code the system has
// no text for gives "error" and the number, so 99999 would read "error 99999".
std::string SystemMessage(int code)
{
    char* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call stores the address of a buffer of its own in
    // text, hence the cast of a pointer to it; LocalFree must give that buffer back. No arguments
    // are passed, so inserts such as %1 have to stay unexpanded.
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = n && text ? std::string(text, n) : "error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message;
}

// Several codes fall together in one kind, so NativeCode does not undo this exactly:
// ERROR_PATH_NOT_FOUND becomes NotFound and comes back as ERROR_FILE_NOT_FOUND.
ErrorKind KindOf(int code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH: return ErrorKind::NotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return ErrorKind::AccessDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ErrorKind::DiskFull;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return ErrorKind::NameTaken;
    case ERROR_HANDLE_EOF: return ErrorKind::ShortRead;
    default: return ErrorKind::Other;
    }
}

// Gives one code to stand for each kind; Other has none and gives 0.
int NativeCode(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::NotFound: return ERROR_FILE_NOT_FOUND;
    case ErrorKind::AccessDenied: return ERROR_ACCESS_DENIED;
    case ErrorKind::DiskFull: return ERROR_DISK_FULL;
    case ErrorKind::NameTaken: return ERROR_FILE_EXISTS;
    case ErrorKind::ShortRead: return ERROR_HANDLE_EOF;
    case ErrorKind::Other: break;
    }
    return 0;
}

// A folder is not a file here, and a name whose attributes cannot be read counts as absent,
// whatever the reason.
bool FileExists(const std::string& path)
{
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string AbsolutePath(const std::string& path)
{
    // The system's own reading of the path, in the ANSI code page like every
    // path here; a path too long for the first buffer is asked for again.
    std::string full(MAX_PATH, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD n = ::GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0) return {};
        // On success n is the length without the closing null, hence below the size; otherwise it
        // is the size needed with the null. A full path of 300 characters gives 301 first, then
        // 300 in a buffer of 301.
        if (n < full.size()) {
            full.resize(n);
            return full;
        }
        full.assign(n, '\0');
    }
    return {};
}

// Expands wildcards in the last part of word and keeps the folder as written: "src\*.c" may give
// "src\a.c". The result is never empty, since a word that matches nothing is returned itself.
std::vector<std::string> MatchingFiles(const std::string& word)
{
    const std::size_t nameAt = path::LastDelimiter(word, "\\/:") + 1;  // npos + 1 is 0
    if (word.find_first_of("*?", nameAt) == std::string::npos) return {word};
    std::vector<std::string> files;
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA(word.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                files.push_back(word.substr(0, nameAt) + found.cFileName);
        } while (::FindNextFileA(search, &found));
        ::FindClose(search);
    }
    if (files.empty()) return {word};
    // The search promises no order of names, so sorting keeps the result the same from one file
    // system to another.
    std::sort(files.begin(), files.end());
    return files;
}

bool RemoveFile(const std::string& path)
{
    // A file that stays keeps its mark.
    const std::string record = WorkingRecord(path);
    // The record's name was fetched while the file still existed; the record goes after the file,
    // so a refused delete leaves both.
    if (!::DeleteFileA(path.c_str())) return false;
    if (!record.empty()) ::DeleteFileA(record.c_str());
    return true;
}

// MoveFileEx replaces a file or a link under to.  A read-only file and a
// folder are refused here already, whatever the file system would do.
void RenameOver(const std::string& from, const std::string& to)
{
    const DWORD a = GetFileAttributesA(to.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_REPARSE_POINT) &&
        (a & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        throw EInOutError(ERROR_ACCESS_DENIED, to, "cannot replace");
    // A working file replaced here is gone, and so is its mark.
    const std::string replaced = WorkingRecord(to);
    // The order matters: the checks and the lookup of the replaced file's record need the old
    // state of to, and FollowRename runs only once the move has succeeded.
    BeforeRename(from, to);
    if (!::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw EInOutError(static_cast<int>(GetLastError()), to, "cannot replace");
    if (!replaced.empty()) ::DeleteFileA(replaced.c_str());
    FollowRename(from, to);
}

// Writes the data to a temporary file first and moves it over path when complete, so a failed
// write leaves the old content untouched.
void WriteFileReplacing(const std::string& path, const void* data, std::size_t size)
{
    // A read-only file is not replaced, whatever the file system would do.
    const DWORD a = GetFileAttributesA(path.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY) && (a & FILE_ATTRIBUTE_READONLY))
        throw EInOutError(ERROR_ACCESS_DENIED, path, "cannot replace");
    // The new file lies in the old one's folder, so that the move is a rename;
    // the folder ends at the last delimiter that is no byte of a double-byte
    // character.
    const auto cut = path::LastDelimiter(path, "\\/:");
    // "C:\a\b.txt" gives "C:\a\", and a bare name gives ".", the current folder.
    const std::string folder = cut == std::string::npos ? std::string(".") : path.substr(0, cut + 1);
    char temporary[MAX_PATH];
    // With 0 as its number the call picks a free name and also creates an empty file under it.
    // From here on each failure has to delete that file.
    if (!GetTempFileNameA(folder.c_str(), "pel", 0, temporary))
        throw EInOutError(static_cast<int>(GetLastError()), path, "cannot create");
    try {
        BinaryFile f;
        f.Create(temporary);
        f.Write(data, size);
        f.Close();
    } catch (const EInOutError& e) {
        ::DeleteFileA(temporary);
        // The error is raised again with path, the name the caller knows, instead of the temporary
        // one.
        throw EInOutError(e, path, "cannot write");
    }
    if (!::MoveFileExA(temporary, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // The code is taken before the delete, which may set an error of its own.
        const int code = static_cast<int>(GetLastError());
        ::DeleteFileA(temporary);
        throw EInOutError(code, path, "cannot replace");
    }
}

// Nanoseconds since 1970, negative for earlier times. Results are multiples of 100, so the -1 for
// failure cannot be a real time.
std::int64_t ModificationTime(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    // FILETIME counts 100-nanosecond steps from 1601, too many to count in
    // nanoseconds from there in 64 bits: they are counted from 1970.
    constexpr std::int64_t kTicksTo1970 = 116444736000000000;
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    // For example, 116444736010000000 ticks leave 10000000 after the subtraction, which is
    // 1000000000 nanoseconds, one second into 1970.
    return (static_cast<std::int64_t>(ticks) - kTicksTo1970) * 100;
}

// Gives -1 for a folder or a name that cannot be read, so 0 means an empty file.
std::int64_t FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

// The time in the stamp is the raw count of ticks from 1601, not the nanoseconds from 1970 that
// ModificationTime gives; the two must not be compared.
std::optional<FileStamp> StampOf(const std::string& path)
{
    // The name itself: a link is opened as a link, and is no plain file.
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info) != 0 && GetFileType(h) == FILE_TYPE_DISK;
    CloseHandle(h);
    // FILE_FLAG_BACKUP_SEMANTICS lets folders be opened too, so they are turned away here together
    // with links.
    if (!ok || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) return std::nullopt;
    auto join = [](DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; };
    return FileStamp{info.dwVolumeSerialNumber, join(info.nFileIndexHigh, info.nFileIndexLow),
                     static_cast<std::int64_t>(join(info.nFileSizeHigh, info.nFileSizeLow)),
                     static_cast<std::int64_t>(join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime))};
}

// Returns false only when CreateNew or CreateNewWorking finds the name taken; other failures go to
// Fail, which must not return. handle_ is set after the last check, so a refused file is never
// held.
bool BinaryFile::Open(const std::string& path, Mode mode, const char* action)
{
    CloseQuietly();
    path_ = path;
    const bool noLink = mode == Mode::CreateNew || mode == Mode::CreateWorking || mode == Mode::CreateNewWorking ||
                        mode == Mode::ReadNoLink || mode == Mode::RewritePlain;
    const bool reading = mode == Mode::Read || mode == Mode::ReadNoLink || mode == Mode::ReadPlain;
    const DWORD access = reading ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    // With FILE_FLAG_OPEN_REPARSE_POINT a link is opened as itself, so that
    // it can be refused below instead of being followed.
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (noLink ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    auto open = [&](DWORD disposition) {
        // FILE_SHARE_DELETE is left out: while the file is open here, it can be neither deleted
        // nor renamed. It must be closed before RenameOver or RemoveFile gets it.
        return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition, flags,
                           nullptr);
    };
    HANDLE h = INVALID_HANDLE_VALUE;
    DWORD failed = 0;  // the open's own error, whatever clearing a leftover sets
    bool made = false;
    switch (mode) {
    case Mode::Create: h = open(CREATE_ALWAYS); break;
    case Mode::Read:
    case Mode::Update:
    case Mode::ReadPlain:
    case Mode::ReadNoLink: h = open(OPEN_EXISTING); break;
    case Mode::CreateNew:
    case Mode::CreateNewWorking:
    case Mode::CreateWorking:
        if (mode != Mode::CreateNew) ReadyToMark();
        h = open(CREATE_NEW);
        failed = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        // Only a leftover of ours gives its name to a new working file.
        if (failed == ERROR_FILE_EXISTS && mode == Mode::CreateWorking && ClearLeftover(path)) {
            // There is one more try only. If the name is taken again in between, CreateWorking
            // fails with that error.
            h = open(CREATE_NEW);
            failed = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        }
        // A file made by this call cannot be a link or a folder, so the checks further down are
        // skipped for it.
        made = h != INVALID_HANDLE_VALUE;
        if (made && mode != Mode::CreateNew) mark_ = MarkWorking(h, path);
        break;
    case Mode::RewritePlain:
        // Creating first tells a new file from an existing one. The existing one is opened with
        // its content intact, because it may still be refused below.
        h = open(CREATE_NEW);
        made = h != INVALID_HANDLE_VALUE;
        if (!made && GetLastError() == ERROR_FILE_EXISTS) h = open(OPEN_EXISTING);
        break;
    }
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = failed != 0 ? failed : GetLastError();
        if ((mode == Mode::CreateNew || mode == Mode::CreateNewWorking) &&
            (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS))
            return false;
        Fail(static_cast<int>(code), action);
    }
    // Links are followed in this mode, but a console, a pipe or another device is refused.
    if (mode == Mode::ReadPlain && GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        Fail(static_cast<int>(ERROR_BAD_FILE_TYPE), action);
    }
    if (noLink && !made) {
        BY_HANDLE_FILE_INFORMATION info;
        DWORD code = 0;
        // The order counts: SetEndOfFile comes last and empties the file, as the position is still
        // 0 after opening. Before that, a file with a second hard link is refused, since its
        // content would change under the other name too.
        if (!GetFileInformationByHandle(h, &info))
            code = GetLastError();
        else if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))
            code = ERROR_CANT_RESOLVE_FILENAME;
        else if (mode == Mode::RewritePlain && info.nNumberOfLinks > 1)
            code = ERROR_TOO_MANY_LINKS;
        else if (mode == Mode::RewritePlain && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
            code = ERROR_ACCESS_DENIED;
        else if (mode == Mode::RewritePlain && !SetEndOfFile(h))
            code = GetLastError();
        if (code != 0) {
            CloseHandle(h);
            Fail(static_cast<int>(code), action);
        }
    }
    handle_ = h;
    return true;
}

std::int64_t BinaryFile::Size() const
{
    LARGE_INTEGER size;
    // Without a handle no system call was made and GetLastError would be stale, so a fixed code is
    // given.
    if (!handle_ || !GetFileSizeEx(handle_, &size))
        Fail(handle_ ? static_cast<int>(GetLastError()) : ERROR_INVALID_HANDLE, "cannot measure");
    return size.QuadPart;
}

void BinaryFile::Seek(std::int64_t offset)
{
    LARGE_INTEGER to;
    to.QuadPart = offset;
    // A negative offset is refused before the system is asked. An offset past the end is accepted,
    // and the file grows only when something is written there.
    if (!handle_ || offset < 0 || !SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN))
        Fail(handle_ && offset >= 0 ? static_cast<int>(GetLastError()) : ERROR_INVALID_PARAMETER, "cannot seek in");
}

void BinaryFile::SeekEnd()
{
    LARGE_INTEGER zero{};
    if (!handle_ || !SetFilePointerEx(handle_, zero, nullptr, FILE_END))
        Fail(handle_ ? static_cast<int>(GetLastError()) : ERROR_INVALID_HANDLE, "cannot seek in");
}

// Goes on until count bytes are in or the file ends, so a result below count means the end was
// reached.
std::size_t BinaryFile::Read(void* buffer, std::size_t count)
{
    if (!handle_) Fail(ERROR_INVALID_HANDLE, "cannot read");
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        DWORD got = 0;
        // ReadFile counts in 32 bits, so large requests go in pieces of at most 1 GiB: 2.5 GiB
        // takes at least three calls.
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
        if (!ReadFile(handle_, out + done, want, &got, nullptr)) Fail(static_cast<int>(GetLastError()), "cannot read");
        if (got == 0) break;
        done += got;
    }
    return done;
}

// Returns only when all count bytes are written; after a failure part of them may be in the file.
// NoteWriting is told of the whole block before its first byte goes out.
void BinaryFile::Write(const void* buffer, std::size_t count)
{
    if (!handle_) Fail(ERROR_INVALID_HANDLE, "cannot write");
    NoteWriting(mark_, handle_, buffer, count);
    const auto* in = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        DWORD put = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
        if (!WriteFile(handle_, in + done, want, &put, nullptr)) Fail(static_cast<int>(GetLastError()), "cannot write");
        // A call that succeeds without writing anything would repeat forever, so it counts as a
        // full disk.
        if (put == 0) Fail(ERROR_DISK_FULL, "cannot write");
        done += put;
    }
}

void BinaryFile::Close()
{
    if (!handle_) Fail(ERROR_INVALID_HANDLE, "cannot close");
    // The mark is ended while the handle is still open. Both fields are cleared before
    // CloseHandle, so that a failed close is not tried again on the same handle.
    EndMark(mark_, handle_);
    mark_ = nullptr;
    HANDLE h = handle_;
    handle_ = nullptr;
    if (!CloseHandle(h)) Fail(static_cast<int>(GetLastError()), "cannot close");
}

// Unlike Close it accepts a file that is not open and drops the result of CloseHandle; Open relies
// on this to start from a clean state.
void BinaryFile::CloseQuietly() noexcept
{
    EndMark(mark_, handle_);
    mark_ = nullptr;
    if (handle_) CloseHandle(handle_);
    handle_ = nullptr;
}

}  // namespace platform
