// Working files on Windows: the mark is a record in the user's own folder
// ("working" in RuntimeFolder), named by the file's volume and index.  It
// holds the file's folder (by its identity and its path) and name, the run
// that made the file, and what the run last knew of the file: its size, its
// last-write time and a digest of all its bytes, brought up to date before
// and after each write.  Each run that makes working files holds a file of
// its own in the same folder ("run-..."), open to nobody else and deleted by
// the system when the run ends however it ends.
//
// A file is a leftover of ours only when all of it agrees: index, folder
// and name, size, time and every byte, the file's owner is this user, and
// the run that made it is over.  A file of the user's that took a killed
// job's index (an index handed out again at once, as Wine does on Linux
// file systems) differs in its time at least, and is left alone; so is a
// file that anybody changed since, anywhere in it, and a file of a run that
// still runs (closed, waiting for its rename).  The job's handle keeps the
// last-write time as the file was made (a handle may ask the system not to
// stamp its writes), so that the system's stamp when it closes the handle
// of a killed job does not change it either.  Records whose file went, in
// whatever folder, are removed when a sweep meets them.
#include "platform/working_files.h"

#include <windows.h>
#include <aclapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/io.h"
#include "platform/paths.h"
#include "platform/session.h"
#include "platform/src/working_mark.h"

namespace platform {

namespace {

constexpr char kHeader[] = "pelmo working file 2\n";
constexpr DWORD kReadBlock = 65536;

// What a job last knew of its working file: the file as it was before the
// write under way (its size, last-write time and the digest of all its
// bytes), and, while a write is under way, the file as that write leaves it
// (its size and digest; the time is the write's own).  A job killed at any
// moment leaves one of the two, or a write cut short that proves nothing.
struct Proof {
    std::uint64_t size = 0;
    std::uint64_t written = 0;  // the last-write time, in the system's ticks
    std::uint64_t digest = 0;
    bool writing = false;
    std::uint64_t nextSize = 0;
    std::uint64_t nextDigest = 0;
};

struct Record {
    std::string folder;  // the folder's identity (IdentityText)
    std::string place;   // the folder's path, with its final separator
    std::string run;     // the run that made the file (RunName)
    std::vector<std::string> names;
    Proof proof;
};

std::uint64_t Ticks(const FILETIME& t)
{
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// The share of one byte at offset at in a file's digest.  The digest is the
// sum of the shares of all the bytes, so that a write changes it by the
// shares of the bytes it replaces and of those it puts, wherever it lies.
std::uint64_t Share(std::uint64_t at, std::uint8_t byte)
{
    std::uint64_t z = (at << 8 | byte) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint64_t Shares(std::uint64_t at, const std::uint8_t* bytes, std::size_t count)
{
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += Share(at + i, bytes[i]);
    return sum;
}

// The digest of every byte of the file open as h, read from its start
// without moving its file pointer; false when it cannot be read whole.
bool WholeDigest(HANDLE h, std::uint64_t size, std::uint64_t& digest)
{
    std::vector<std::uint8_t> block(kReadBlock);
    digest = 0;
    for (std::uint64_t at = 0; at < size;) {
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::uint64_t>(size - at, kReadBlock));
        if (!ReadFile(h, block.data(), want, &got, &where) || got != want) return false;
        digest += Shares(at, block.data(), got);
        at += got;
    }
    return true;
}

std::string IdentityText(const BY_HANDLE_FILE_INFORMATION& info)
{
    char text[40];
    std::snprintf(text, sizeof text, "%08lX-%08lX%08lX", static_cast<unsigned long>(info.dwVolumeSerialNumber),
                  static_cast<unsigned long>(info.nFileIndexHigh), static_cast<unsigned long>(info.nFileIndexLow));
    return text;
}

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

// The identity of the folder that holds path (or of folder itself, when
// path ends in a separator); empty when it cannot be had.
std::string FolderIdentity(const std::string& path)
{
    const std::string folder = path::FolderWithSeparator(path);
    BY_HANDLE_FILE_INFORMATION info;
    return Identity(folder.empty() ? std::string(".") : folder, info) ? IdentityText(info) : std::string();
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

// This run's name among the records ("run-PROCESS-TIME"): a file of that
// name held open by this process alone while it lives and deleted by the
// system when it ends.  Empty when it cannot be made.
std::string RunName()
{
    static const std::string name = []() -> std::string {
        const std::string folder = RecordFolder();
        if (folder.empty()) return {};
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        char text[64];
        std::snprintf(text, sizeof text, "run-%08lX-%016llX", static_cast<unsigned long>(GetCurrentProcessId()),
                      static_cast<unsigned long long>(Ticks(now)));
        HANDLE held = CreateFileA((folder + "\\" + text).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        // Held for the process's life: the system closes it at the end.
        return held == INVALID_HANDLE_VALUE ? std::string() : std::string(text);
    }();
    return name;
}

// True when the run of that name is over: its file is gone, or nobody holds
// it.  The files of this process's own runs (every module that holds a copy
// of these routines has one) are told by their hold alone: a process never
// sweeps a folder while a file of its own there waits, closed, for its
// rename.
bool RunOver(const std::string& run)
{
    if (!run.starts_with("run-") || run.find_first_of("\\/:.") != std::string::npos) return false;
    char own[16];
    std::snprintf(own, sizeof own, "run-%08lX-", static_cast<unsigned long>(GetCurrentProcessId()));
    if (run.starts_with(own)) return true;
    const std::string folder = RecordFolder();
    if (folder.empty()) return false;
    HANDLE h = CreateFileA((folder + "\\" + run).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return true;
    }
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

// Where the record of the file with info lies; empty when the user's folder
// cannot be had.
std::string RecordOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    const std::string folder = RecordFolder();
    return folder.empty() ? std::string() : folder + "\\" + IdentityText(info);
}

// The name a record holds for the file at path: its own name, lower-cased.
std::string RecordName(const std::string& path)
{
    return path::LowerAZ(path::FileNameOf(path));
}

// True when path lies on a volume that gives each file a lasting identity
// and an owner: NTFS and ReFS count each reuse of an index in it, and keep
// who made a file.  FAT volumes make the index of the directory entry and
// keep no owners; a file system that gives no index at all proves nothing.
bool KeepsRecords(const std::string& path)
{
    char root[MAX_PATH + 1] = {};
    char system[MAX_PATH + 1] = {};
    DWORD flags = 0;
    if (!GetVolumePathNameA(path.c_str(), root, MAX_PATH) ||
        !GetVolumeInformationA(root, nullptr, 0, nullptr, nullptr, &flags, system, MAX_PATH))
        return false;
    const std::string name = system;
    return (name == "NTFS" || name == "ReFS") && (flags & FILE_PERSISTENT_ACLS);
}

bool HasIndex(const BY_HANDLE_FILE_INFORMATION& info)
{
    const bool none = info.nFileIndexHigh == 0 && info.nFileIndexLow == 0;
    const bool unknown = info.nFileIndexHigh == 0xFFFFFFFF && info.nFileIndexLow == 0xFFFFFFFF;
    return !none && !unknown;
}

std::string RecordText(const Record& r)
{
    const Proof& p = r.proof;
    char state[120];
    std::snprintf(state, sizeof state, "size %016llX\nwritten %016llX\ndigest %016llX\n",
                  static_cast<unsigned long long>(p.size), static_cast<unsigned long long>(p.written),
                  static_cast<unsigned long long>(p.digest));
    std::string text = std::string(kHeader) + "folder " + r.folder + "\nplace " + r.place + "\nrun " + r.run + "\n" + state;
    if (p.writing) {
        std::snprintf(state, sizeof state, "next size %016llX\nnext digest %016llX\n",
                      static_cast<unsigned long long>(p.nextSize), static_cast<unsigned long long>(p.nextDigest));
        text += state;
    }
    for (const std::string& name : r.names) text += "name " + name + "\n";
    return text + "end\n";
}

enum class Parsed { Whole, Unfinished, Foreign };

// Reads a record's text.  A record being written is Unfinished (its end is
// not there yet); one without the header is Foreign (an older kind, which
// proves nothing).
Parsed ParseRecord(const std::string& text, Record& r)
{
    if (text.empty()) return Parsed::Unfinished;
    const std::string header = kHeader;
    if (text.compare(0, std::min(text.size(), header.size()), header, 0, std::min(text.size(), header.size())) != 0)
        return Parsed::Foreign;
    std::size_t at = header.size();
    bool ended = false, hasState = false;
    while (at < text.size() && !ended) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) break;
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        unsigned long long a = 0;
        if (line == "end")
            ended = true;
        else if (line.starts_with("folder "))
            r.folder = line.substr(7);
        else if (line.starts_with("place "))
            r.place = line.substr(6);
        else if (line.starts_with("run "))
            r.run = line.substr(4);
        else if (line.starts_with("name "))
            r.names.push_back(line.substr(5));
        else if (std::sscanf(line.c_str(), "size %llx", &a) == 1)
            r.proof.size = a;
        else if (std::sscanf(line.c_str(), "written %llx", &a) == 1)
            r.proof.written = a;
        else if (std::sscanf(line.c_str(), "digest %llx", &a) == 1) {
            r.proof.digest = a;
            hasState = true;
        } else if (std::sscanf(line.c_str(), "next size %llx", &a) == 1) {
            r.proof.nextSize = a;
            r.proof.writing = true;
        } else if (std::sscanf(line.c_str(), "next digest %llx", &a) == 1)
            r.proof.nextDigest = a;
    }
    return ended && hasState && !r.folder.empty() && !r.run.empty() && !r.names.empty() ? Parsed::Whole
                                                                                          : Parsed::Unfinished;
}

// The record at recordPath as it stands.
Parsed ReadRecord(const std::string& recordPath, Record& r)
{
    HANDLE h = CreateFileA(recordPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Parsed::Unfinished;
    char text[4096];
    DWORD got = 0;
    const bool read = ReadFile(h, text, sizeof text, &got, nullptr) != 0;
    CloseHandle(h);
    return read ? ParseRecord(std::string(text, got), r) : Parsed::Unfinished;
}

// Writes the record r through h, open for writing, in place of what it held.
bool PutRecord(HANDLE h, const Record& r)
{
    const std::string text = RecordText(r);
    LARGE_INTEGER start{};
    DWORD written = 0;
    return SetFilePointerEx(h, start, nullptr, FILE_BEGIN) &&
           WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size() && SetEndOfFile(h);
}

// Writes the record r at recordPath; a record that cannot be written whole
// goes, so that a file is never taken for ours on half a record.
void WriteRecord(const std::string& recordPath, const Record& r)
{
    HANDLE h = CreateFileA(recordPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    const bool whole = PutRecord(h, r);
    CloseHandle(h);
    if (!whole) DeleteFileA(recordPath.c_str());
}

// The user's own identity and the owner the system gives the files the
// user makes (an administrator's may be the administrators' group); each
// held for the process's life.
struct Owners {
    std::vector<BYTE> user, owner;
    Owners()
    {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
        user = TokenPart(token, TokenUser);
        owner = TokenPart(token, TokenOwner);
        CloseHandle(token);
    }
    static std::vector<BYTE> TokenPart(HANDLE token, TOKEN_INFORMATION_CLASS part)
    {
        DWORD size = 0;
        GetTokenInformation(token, part, nullptr, 0, &size);
        std::vector<BYTE> buffer(size);
        if (size == 0 || !GetTokenInformation(token, part, buffer.data(), size, &size)) return {};
        // Both parts begin with the identity's address.
        PSID sid = part == TokenUser ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                                     : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
        const DWORD length = GetLengthSid(sid);
        const auto* bytes = static_cast<const BYTE*>(sid);
        return std::vector<BYTE>(bytes, bytes + length);
    }
};

// True when the file open as h belongs to the user running: made by the
// user, and by nobody else.
bool OwnedByUser(HANDLE h)
{
    static const Owners owners;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &sd) !=
        ERROR_SUCCESS)
        return false;
    auto same = [&](const std::vector<BYTE>& sid) {
        return !sid.empty() && owner && EqualSid(owner, const_cast<BYTE*>(sid.data()));
    };
    const bool ours = same(owners.user) || same(owners.owner);
    LocalFree(sd);
    return ours;
}

// True when the file at path is as its record knows it, before or after the
// write under way, and is the user's own: the last proof that it is a
// working file of ours.
bool Proven(const std::string& path, const Record& r)
{
    HANDLE h = CreateFileA(path.c_str(), FILE_READ_DATA | FILE_READ_ATTRIBUTES | READ_CONTROL,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    bool proven = false;
    if (GetFileInformationByHandle(h, &info) && OwnedByUser(h)) {
        const Proof& p = r.proof;
        const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        const std::uint64_t written = Ticks(info.ftLastWriteTime);
        const bool before = size == p.size && written == p.written;
        const bool after = p.writing && size == p.nextSize && written >= p.written;
        std::uint64_t digest = 0;
        proven = (before || after) && WholeDigest(h, size, digest) &&
                 ((before && digest == p.digest) || (after && digest == p.nextDigest));
    }
    CloseHandle(h);
    return proven;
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

bool Names(const Record& r, const std::string& path)
{
    return std::find(r.names.begin(), r.names.end(), RecordName(path)) != r.names.end() &&
           r.folder == FolderIdentity(path);
}

// Sets the last-write time of the file at path to now.
void StampNow(const std::string& path)
{
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    SetFileTime(h, nullptr, nullptr, &now);
    CloseHandle(h);
}

// The names in the record of the file at from become names (the rest of the
// record stays); false when from has no whole record naming it.
bool Rename(const std::string& from, const BY_HANDLE_FILE_INFORMATION& info, const std::vector<std::string>& names)
{
    const std::string recordPath = RecordOf(info);
    Record r;
    if (recordPath.empty() || ReadRecord(recordPath, r) != Parsed::Whole || !Names(r, from)) return false;
    r.names = names;
    WriteRecord(recordPath, r);
    return true;
}

}  // namespace

// The record of a working file while the job has it open, written through a
// handle held as long as the file is open.
struct WorkingMark {
    HANDLE record = INVALID_HANDLE_VALUE;
    std::string recordPath;
    Record known;
};

namespace {

// The file open as handle, as it stands now, becomes what the mark knows
// for sure (the write that was under way is done); false when it cannot be
// looked at.
bool Settle(WorkingMark& mark, HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info)) return false;
    Proof& p = mark.known.proof;
    p.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    p.written = Ticks(info.ftLastWriteTime);
    if (p.writing) p.digest = p.nextDigest;
    p.writing = false;
    return true;
}

// A record that no longer knows its file goes: the file is then only never
// taken for a leftover.
void Abandon(WorkingMark& mark)
{
    DeleteFileA(mark.recordPath.c_str());
    CloseHandle(mark.record);
    mark.record = INVALID_HANDLE_VALUE;
}

}  // namespace

void ReadyToMark()
{
    RecordFolder();
}

WorkingMark* MarkWorking(void* handle, const std::string& path)
{
    const auto file = static_cast<HANDLE>(handle);
    BY_HANDLE_FILE_INFORMATION info;
    if (!KeepsRecords(path) || !GetFileInformationByHandle(file, &info) || !HasIndex(info)) return nullptr;
    // The system stamps no write through this handle, nor its closing: the
    // time stays as the file was made (Wine stamps every write all the same,
    // and the record follows).
    const FILETIME keep = {0xFFFFFFFF, 0xFFFFFFFF};
    SetFileTime(file, nullptr, nullptr, &keep);
    auto mark = std::make_unique<WorkingMark>();
    mark->known.folder = FolderIdentity(path);
    mark->known.place = path::FolderWithSeparator(path);
    mark->known.run = RunName();
    mark->known.names = {RecordName(path)};
    mark->recordPath = RecordOf(info);
    if (mark->known.folder.empty() || mark->known.run.empty() || mark->recordPath.empty() ||
        !GetFileInformationByHandle(file, &info))
        return nullptr;
    mark->known.proof.written = Ticks(info.ftLastWriteTime);
    mark->record = CreateFileA(mark->recordPath.c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS, 0,
                               nullptr);
    if (mark->record == INVALID_HANDLE_VALUE) return nullptr;
    if (!PutRecord(mark->record, mark->known)) {
        Abandon(*mark);
        return nullptr;
    }
    return mark.release();
}

void NoteWriting(WorkingMark* mark, void* handle, const void* data, std::size_t count)
{
    if (!mark || mark->record == INVALID_HANDLE_VALUE) return;
    const auto file = static_cast<HANDLE>(handle);
    LARGE_INTEGER zero{}, at{};
    if (!Settle(*mark, file) || !SetFilePointerEx(file, zero, &at, FILE_CURRENT)) return Abandon(*mark);
    Proof& p = mark->known.proof;
    const auto start = static_cast<std::uint64_t>(at.QuadPart);
    const std::uint64_t end = start + count;
    // The digest after the write: less the bytes it replaces (read back
    // first), plus the zeros of any gap before it, plus its own bytes.
    std::uint64_t digest = p.digest;
    std::vector<std::uint8_t> old(kReadBlock);
    for (std::uint64_t from = start; from < std::min(end, p.size);) {
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(from);
        where.OffsetHigh = static_cast<DWORD>(from >> 32);
        const DWORD want = static_cast<DWORD>(std::min<std::uint64_t>(std::min(end, p.size) - from, kReadBlock));
        DWORD got = 0;
        if (!ReadFile(file, old.data(), want, &got, &where) || got != want) return Abandon(*mark);
        digest -= Shares(from, old.data(), got);
        from += got;
    }
    for (std::uint64_t gap = p.size; gap < start; ++gap) digest += Share(gap, 0);
    digest += Shares(start, static_cast<const std::uint8_t*>(data), count);
    // Reading moved the file pointer: the write goes where it was.
    if (start < p.size && !SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) return Abandon(*mark);
    p.writing = true;
    p.nextSize = std::max(p.size, end);
    p.nextDigest = digest;
    if (!PutRecord(mark->record, mark->known)) Abandon(*mark);
}

void EndMark(WorkingMark* mark, void* handle) noexcept
{
    if (!mark) return;
    if (mark->record != INVALID_HANDLE_VALUE) {
        if (Settle(*mark, static_cast<HANDLE>(handle)) && PutRecord(mark->record, mark->known))
            CloseHandle(mark->record);
        else
            Abandon(*mark);
    }
    delete mark;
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
    if (IsWorkingFileName(path::FileNameOf(to)) && Identity(from, info))
        Rename(from, info, {RecordName(from), RecordName(to)});
}

void FollowRename(const std::string& from, const std::string& to)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!Identity(to, info)) return;
    if (IsWorkingFileName(path::FileNameOf(to))) {
        Rename(from, info, {RecordName(to)});
        return;
    }
    const std::string recordPath = RecordOf(info);
    if (!recordPath.empty()) DeleteFileA(recordPath.c_str());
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
    if (!KeepsRecords(path) || !HasIndex(info)) return NameHolder::Unproven;
    const std::string recordPath = RecordOf(info);
    Record r;
    switch (recordPath.empty() ? Parsed::Unfinished : ReadRecord(recordPath, r)) {
    case Parsed::Unfinished: return NameHolder::UsersFile;
    case Parsed::Foreign: DeleteFileA(recordPath.c_str()); return NameHolder::UsersFile;
    case Parsed::Whole: break;
    }
    // A held file of ours may be a write ahead of its record; a file of a
    // run that still runs may wait for its rename.
    if (Names(r, path) && (Held(path) || !RunOver(r.run))) return NameHolder::Busy;
    if (Names(r, path) && Proven(path, r)) return NameHolder::Leftover;
    // A record of the index that names another file, or knows the file
    // otherwise, is stale: its file went or changed by other hands.
    DeleteFileA(recordPath.c_str());
    return NameHolder::UsersFile;
}

bool ClearLeftover(const std::string& path)
{
    switch (InspectName(path)) {
    case NameHolder::Nothing: return true;
    case NameHolder::Leftover: {
        const std::string record = WorkingRecord(path);
        if (!DeleteFileA(path.c_str())) return GetLastError() == ERROR_FILE_NOT_FOUND;
        if (!record.empty()) DeleteFileA(record.c_str());
        return true;
    }
    default: return false;
    }
}

namespace {

// True when the file a record of another folder knows is still there under
// one of its names, in that folder.
bool StillThere(const Record& r, const std::string& recordPath)
{
    if (r.place.empty() || FolderIdentity(r.place) != r.folder) return false;
    for (const std::string& name : r.names) {
        BY_HANDLE_FILE_INFORMATION info;
        if (Identity(r.place + name, info) && RecordOf(info) == recordPath) return true;
    }
    return false;
}

// Removes the records of files in folder that are gone, hold another name or
// are not the files they knew (looked at once their leftovers have gone).
void DropStaleRecords(const std::string& folder)
{
    const std::string records = RecordFolder();
    const std::string folderId = FolderIdentity(folder);
    if (records.empty() || folderId.empty()) return;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((records + "\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const std::string recordPath = records + "\\" + found.cFileName;
        Record r;
        const Parsed parsed = ReadRecord(recordPath, r);
        if (parsed == Parsed::Foreign) DeleteFileA(recordPath.c_str());
        if (parsed != Parsed::Whole) continue;
        if (r.folder != folderId) {
            // A record of another folder, met here: it stays while its run
            // runs or while its file is still there as it knew it.
            if (RunOver(r.run) && !StillThere(r, recordPath)) DeleteFileA(recordPath.c_str());
            continue;
        }
        // InspectName keeps the record of a file of ours and drops the rest.
        bool kept = false;
        for (const std::string& name : r.names) {
            BY_HANDLE_FILE_INFORMATION info;
            const std::string path = folder + name;
            if (Identity(path, info) && RecordOf(info) == recordPath) {
                const NameHolder holder = InspectName(path);
                kept = kept || holder == NameHolder::Busy || holder == NameHolder::Leftover;
            }
        }
        if (!kept) DeleteFileA(recordPath.c_str());
    } while (FindNextFileA(h, &found));
    FindClose(h);
}

}  // namespace

void RemoveLeftovers(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsWorkingFileName(name))
                ClearLeftover(folder + name);
        } while (FindNextFileA(h, &found));
        FindClose(h);
    }
    DropStaleRecords(folder);
}

void Unmark(const std::string& path)
{
    // The file becomes the user's, bearing the time it did so.
    BY_HANDLE_FILE_INFORMATION info;
    if (!Identity(path, info)) return;
    const std::string recordPath = RecordOf(info);
    if (!recordPath.empty() && DeleteFileA(recordPath.c_str())) StampNow(path);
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
