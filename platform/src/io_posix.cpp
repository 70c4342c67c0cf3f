// File services on POSIX systems.
#include "platform/io.h"
#include "platform/src/held_folders.h"
#include "platform/src/working_mark.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

std::string SystemMessage(int code)
{
    return std::strerror(code);
}

ErrorKind KindOf(int code)
{
    switch (code) {
    case ENOENT: return ErrorKind::NotFound;
    case EACCES:
    case EPERM:
    case EROFS: return ErrorKind::AccessDenied;
    case ENOSPC:
    case EDQUOT: return ErrorKind::DiskFull;
    case EEXIST: return ErrorKind::NameTaken;
    default: return ErrorKind::Other;
    }
}

int NativeCode(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::NotFound: return ENOENT;
    case ErrorKind::AccessDenied: return EACCES;
    case ErrorKind::DiskFull: return ENOSPC;
    case ErrorKind::NameTaken: return EEXIST;
    case ErrorKind::ShortRead:  // no code of the system's says so
    case ErrorKind::Other: break;
    }
    return 0;
}

bool FileExists(const std::string& path)
{
    const held::At at = held::Within(path);
    struct stat st {};
    return ::fstatat(at.fd, at.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode);
}

std::string AbsolutePath(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? std::string() : absolute.string();
}

std::vector<std::string> MatchingFiles(const std::string& word)
{
    return {word};
}

bool RemoveFile(const std::string& path)
{
    const held::At at = held::Within(path);
    struct stat st {};
    const bool known = ::fstatat(at.fd, at.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (::unlinkat(at.fd, at.c_str(), 0) != 0) return false;
    if (known) ForgetWorking(st);
    return true;
}

namespace {

// A file with no write permission at all is read-only, as the Windows
// attribute is, even for a user whom the system lets write anything.
bool ReadOnly(const struct stat& st, const held::At& at)
{
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::faccessat(at.fd, at.c_str(), W_OK, 0) != 0;
}

}  // namespace

void RenameOver(const std::string& from, const std::string& to)
{
    const held::At source = held::Within(from), target = held::Within(to);
    struct stat st {};
    const bool replacing = ::fstatat(target.fd, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (replacing && !S_ISLNK(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) throw EInOutError(EISDIR, to, "cannot replace");
        if (!S_ISREG(st.st_mode)) throw EInOutError(EEXIST, to, "cannot replace");
        if (ReadOnly(st, target)) throw EInOutError(EACCES, to, "cannot replace");
    }
    // rename replaces the name itself: a link there is replaced, never followed.
    if (::renameat(source.fd, source.c_str(), target.fd, target.c_str()) != 0)
        throw EInOutError(errno, to, "cannot replace");
    if (replacing) ForgetWorking(st);
}

std::int64_t ModificationTime(const std::string& path)
{
    const held::At at = held::Within(path);
    struct stat st {};
    if (::fstatat(at.fd, at.c_str(), &st, 0) != 0) return -1;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

namespace {

// Writes all count bytes; 0, or the error code of the write that failed.
int WriteAll(int fd, const void* buffer, std::size_t count)
{
    const auto* in = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        ssize_t put = ::write(fd, in + done, count - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (put == 0) return ENOSPC;
        done += static_cast<std::size_t>(put);
    }
    return 0;
}

// A descriptor closed when it goes out of scope.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int f) : fd(f) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd >= 0) ::close(fd);
    }
};

// The folder of path, opened, and the name in it.
int OpenFolderOf(const std::string& path, std::string& name)
{
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    int fd;
    do {
        fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Whether the system lets a link found in a folder be followed, by the rule
// Linux keeps when fs.protected_symlinks is set, kept here whatever the
// setting: in a folder that is sticky and that everybody may write, only a
// link of the user's own or of the folder's owner is followed.  Anybody may
// plant a link there; following it would write wherever they chose.
bool MayFollowLink(const struct stat& folder, const struct stat& link)
{
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// Where the file a link names lies: the folder opened and the name in it.
// The system follows the link (with its own rules for links) and opens the
// file; its folder is then found by the name the system gives the open file,
// and holds that very file, or the link is refused.
int FolderOfLinkedFile(int folder, const std::string& link, const std::string& path, std::string& name)
{
    Descriptor file(::openat(folder, link.c_str(), O_PATH | O_CLOEXEC));
    // A link whose file does not exist yet: the system makes the file, as
    // it would for any program writing through the link.
    if (file.fd < 0 && errno == ENOENT)
        file.fd = ::openat(folder, link.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (file.fd < 0) throw EInOutError(errno, path, "cannot follow the link");
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) throw EInOutError(errno, path, "cannot follow the link");
    if (S_ISDIR(st.st_mode)) throw EInOutError(EISDIR, path, "cannot replace");
    // Anything but a plain file (a pipe, a device) would take the bytes as
    // they come, or make the writer wait.
    if (!S_ISREG(st.st_mode)) throw EInOutError(EEXIST, path, "cannot replace");
    char at[64];
    std::snprintf(at, sizeof at, "/proc/self/fd/%d", file.fd);
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink(at, buffer.data(), buffer.size());
    if (n <= 0 || n == static_cast<ssize_t>(buffer.size()) || buffer[0] != '/')
        throw EInOutError(n < 0 ? errno : ENAMETOOLONG, path, "cannot follow the link");
    const int real = OpenFolderOf(std::string(buffer.data(), static_cast<std::size_t>(n)), name);
    if (real < 0) throw EInOutError(errno, path, "cannot follow the link");
    struct stat there {};
    if (::fstatat(real, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 || there.st_dev != st.st_dev ||
        there.st_ino != st.st_ino) {
        ::close(real);
        throw EInOutError(ENOENT, path, "cannot follow the link");
    }
    return real;
}

// Writes the bytes to a new file in folder and gives it name, replacing the
// plain file there (old, when exists) with its owner and permission bits.
void ReplaceInFolder(int folder, const std::string& name, bool exists, const struct stat& old, const std::string& path,
                     const void* data, std::size_t size)
{
    // A file the user may not write is not replaced, nor one that nobody
    // may write (which the superuser could).
    if (exists && ::faccessat(folder, name.c_str(), W_OK, 0) != 0) throw EInOutError(errno, path, "cannot create");
    if (exists && (old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) throw EInOutError(EACCES, path, "cannot create");
    // The new file is hidden beside the old one, its name kept short enough
    // for the folder whatever the old name's length.
    static std::atomic<unsigned> counter{0};
    const std::string shortName = name.substr(0, 200);
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = "." + shortName + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
        do {
            fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0 && (errno != EEXIST || attempt == 100)) throw EInOutError(errno, path, "cannot create");
    }

    int code = WriteAll(fd, data, size);
    const char* action = "cannot write";
    if (code == 0 && exists) {
        // The owner first (giving it clears set-user-ID bits), then the
        // permission bits.
        if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(fd, old.st_uid, old.st_gid) != 0 &&
            ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Neither owner nor group may be given away: the new file stays ours.
        }
        if (::fchmod(fd, old.st_mode & 07777) != 0) code = errno;
    }
    if (code == 0 && ::fsync(fd) != 0) code = errno;
    if (::close(fd) != 0 && code == 0 && errno != EINTR) code = errno;
    if (code == 0 && ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
        code = errno;
        action = "cannot replace";
    }
    if (code != 0) {
        ::unlinkat(folder, temporary.c_str(), 0);
        throw EInOutError(code, path, action);
    }
}

}  // namespace

void WriteFileReplacing(const std::string& path, const void* data, std::size_t size)
{
    std::string name;
    Descriptor folder(OpenFolderOf(path, name));
    if (folder.fd < 0) throw EInOutError(errno, path, "cannot create");
    if (name.empty() || name == "." || name == "..") throw EInOutError(EISDIR, path, "cannot replace");
    struct stat st {};
    bool exists = ::fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) throw EInOutError(errno, path, "cannot create");
    if (exists && S_ISLNK(st.st_mode)) {
        // A link is followed only where the system would follow it, and
        // only to a plain file: the file it names is replaced, the link stays.
        struct stat folderStat {};
        if (::fstat(folder.fd, &folderStat) != 0) throw EInOutError(errno, path, "cannot follow the link");
        if (!MayFollowLink(folderStat, st)) throw EInOutError(EACCES, path, "cannot follow the link");
        std::string linked;
        Descriptor real(FolderOfLinkedFile(folder.fd, name, path, linked));
        if (::fstatat(real.fd, linked.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            throw EInOutError(errno, path, "cannot follow the link");
        ReplaceInFolder(real.fd, linked, true, st, path, data, size);
        return;
    }
    // Only a plain file is replaced: a folder, a pipe or a device under the
    // name is refused before anything is written.
    if (exists && S_ISDIR(st.st_mode)) throw EInOutError(EISDIR, path, "cannot replace");
    if (exists && !S_ISREG(st.st_mode)) throw EInOutError(EEXIST, path, "cannot replace");
    ReplaceInFolder(folder.fd, name, exists, st, path, data, size);
}

std::optional<FileStamp> StampOf(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                     static_cast<std::int64_t>(st.st_size),
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::int64_t FileSize(const std::string& path)
{
    const held::At at = held::Within(path);
    struct stat st {};
    if (::fstatat(at.fd, at.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

bool BinaryFile::Open(const std::string& path, Mode mode, const char* action)
{
    CloseQuietly();
    path_ = path;
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::Update: flags |= O_RDWR; break;
    case Mode::CreateWorking:
    case Mode::CreateNewWorking: break;  // OpenNewWorking
    case Mode::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
    // A FIFO must not block the open.
    case Mode::ReadNoLink: flags |= O_RDONLY | O_NOFOLLOW | O_NONBLOCK; break;
    case Mode::ReadPlain: flags |= O_RDONLY | O_NONBLOCK; break;
    // Emptied only once it is known to be a plain file of its own.
    case Mode::RewritePlain: flags |= O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK; break;
    }
    const bool working = mode == Mode::CreateWorking || mode == Mode::CreateNewWorking;
    const held::At at = held::Within(path);
    auto open = [&] {
        if (working) return OpenNewWorking(path);
        int made;
        do {
            made = ::openat(at.fd, at.c_str(), flags, 0666);
        } while (made < 0 && errno == EINTR);
        return made;
    };
    int fd = open();
    int error = fd < 0 ? errno : 0;  // the open's own, whatever clearing a leftover sets
    // Only a leftover of ours gives its name to a new working file.
    if (error == EEXIST && mode == Mode::CreateWorking && ClearLeftover(path)) {
        fd = open();
        error = fd < 0 ? errno : 0;
    }
    if (fd < 0 && (mode == Mode::CreateNew || mode == Mode::CreateNewWorking) && error == EEXIST) return false;
    if (fd < 0) Fail(error, action);
    struct stat st {};
    int code = 0;
    if (::fstat(fd, &st) != 0) {
        code = errno;
    } else if (S_ISDIR(st.st_mode)) {
        code = EISDIR;
    } else if (mode == Mode::ReadNoLink || mode == Mode::ReadPlain || mode == Mode::RewritePlain) {
        const bool rewrite = mode == Mode::RewritePlain;
        if (!S_ISREG(st.st_mode))
            code = mode == Mode::ReadPlain ? ENXIO : EEXIST;
        else if (rewrite && st.st_nlink > 1)
            code = EMLINK;
        else if (rewrite && ReadOnly(st, at))
            code = EACCES;
        else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
            code = errno;
        else if (rewrite && ::ftruncate(fd, 0) != 0)
            code = errno;
    }
    if (code != 0) {
        ::close(fd);
        Fail(code, action);
    }
    fd_ = fd;
    return true;
}

std::int64_t BinaryFile::Size() const
{
    if (fd_ < 0) Fail(EBADF, "cannot measure");
    struct stat st {};
    if (::fstat(fd_, &st) != 0) Fail(errno, "cannot measure");
    return st.st_size;
}

void BinaryFile::Seek(std::int64_t offset)
{
    if (fd_ < 0) Fail(EBADF, "cannot seek in");
    if (offset < 0 || ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
        Fail(offset < 0 ? EINVAL : errno, "cannot seek in");
}

void BinaryFile::SeekEnd()
{
    if (fd_ < 0) Fail(EBADF, "cannot seek in");
    if (::lseek(fd_, 0, SEEK_END) < 0) Fail(errno, "cannot seek in");
}

std::size_t BinaryFile::Read(void* buffer, std::size_t count)
{
    if (fd_ < 0) Fail(EBADF, "cannot read");
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        ssize_t got = ::read(fd_, out + done, count - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            Fail(errno, "cannot read");
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void BinaryFile::Write(const void* buffer, std::size_t count)
{
    if (fd_ < 0) Fail(EBADF, "cannot write");
    if (const int code = WriteAll(fd_, buffer, count)) Fail(code, "cannot write");
}

void BinaryFile::Close()
{
    if (fd_ < 0) Fail(EBADF, "cannot close");
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) Fail(errno, "cannot close");
}

void BinaryFile::CloseQuietly() noexcept
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace platform
