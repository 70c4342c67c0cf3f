// Working files on POSIX systems.  Each run that makes working files keeps a
// record in the user's runtime folder ("pelmo-working/" there, open to the
// user alone): a file named by a random token of the run's, locked (flock)
// for as long as the run lives and has working files, listing the device
// and inode of every working file the run made.  A working file carries the token as its
// extended attribute "user.pelmo.working".  A file is a leftover only when
// its token names a record nobody holds (the run that made it is over) and
// that record lists the file itself: a mark someone else set or copied, a
// file restored by hand or a file of a running neighbour's never passes.
// Where the file system keeps no extended attributes, or no record can be
// made, a working file is only never taken for a leftover.  A working file
// that becomes the user's takes the mode that the user's umask gives new
// files.
#include "platform/working_files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/folders.h"
#include "platform/io.h"
#include "platform/paths.h"
#include "platform/session.h"
#include "platform/src/held_folders.h"
#include "platform/src/working_mark.h"

namespace platform {

namespace {

constexpr char kMark[] = "user.pelmo.working";
constexpr std::size_t kTokenLength = 32;  // hexadecimal digits of 128 random bits
constexpr mode_t kWorkingMode = 0600;

bool IsToken(const std::string& token)
{
    return token.size() == kTokenLength &&
           token.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The folder of the records, made for the user alone when missing; empty
// when none can be had.
std::string RecordsFolder()
{
    try {
        const std::string folder = RuntimeFolder() + "/pelmo-working";
        return MakePrivateFolder(folder) ? folder + "/" : std::string();
    } catch (const EInOutError&) {
        return {};
    }
}

std::string Identity(const struct stat& st)
{
    return std::to_string(static_cast<unsigned long long>(st.st_dev)) + " " +
           std::to_string(static_cast<unsigned long long>(st.st_ino)) + "\n";
}

// This run's record, made with its first working file and removed again
// (with the records' folder, when that is empty then) once none of the
// files it lists is left: a record lives only while the run has working
// files.  A forked copy of the process makes its own.
class RunRecord {
public:
    ~RunRecord()
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (pid_ == ::getpid()) End();
    }
    // Lists the open file fd in the record; the token it is to carry, or
    // empty when no record can be kept.
    std::string Note(int fd)
    {
        struct stat st {};
        if (::fstat(fd, &st) != 0) return {};
        std::lock_guard<std::mutex> guard(lock_);
        if (pid_ != ::getpid() && !Make()) return {};
        const std::string line = Identity(st);
        if (::write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return {};
        live_.insert({st.st_dev, st.st_ino});
        return token_;
    }
    // The file st describes is no working file of this run's any more (gone,
    // or the user's).
    void Forget(const struct stat& st)
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (pid_ != ::getpid() || live_.erase({st.st_dev, st.st_ino}) == 0 || !live_.empty()) return;
        End();
    }
    // The running token of this process, empty while it has no record.
    std::string Token()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return pid_ == ::getpid() ? token_ : std::string();
    }

private:
    bool Make()
    {
        if (fd_ >= 0) ::close(fd_);  // the record of the process this one was forked from
        fd_ = -1;
        pid_ = 0;
        live_.clear();
        unsigned char random[kTokenLength / 2];
        for (std::size_t got = 0; got < sizeof random;) {
            const ssize_t n = ::getrandom(random + got, sizeof random - got, 0);
            if (n < 0 && errno != EINTR) return false;
            if (n > 0) got += static_cast<std::size_t>(n);
        }
        char token[kTokenLength + 1];
        for (std::size_t i = 0; i < sizeof random; ++i) std::snprintf(token + 2 * i, 3, "%02x", random[i]);
        // Another run that ends may remove the records' folder in between:
        // it is made again.
        int fd = -1;
        for (int attempt = 0; fd < 0 && attempt < 3; ++attempt) {
            folder_ = RecordsFolder();
            if (folder_.empty()) return false;
            path_ = folder_ + token;
            fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0 && errno != ENOENT) return false;
        }
        if (fd < 0) return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            ::unlink(path_.c_str());
            return false;
        }
        fd_ = fd;
        pid_ = ::getpid();
        token_ = token;
        return true;
    }
    // Removes the record while still holding it, then lets it go.
    void End()
    {
        if (fd_ < 0) return;
        ::unlink(path_.c_str());
        ::rmdir(folder_.c_str());
        ::close(fd_);
        fd_ = -1;
        pid_ = 0;
        token_.clear();
        live_.clear();
    }

    std::mutex lock_;
    int fd_ = -1;
    pid_t pid_ = 0;
    std::string token_;
    std::string folder_;
    std::string path_;
    std::set<std::pair<dev_t, ino_t>> live_;
};

RunRecord& ThisRun()
{
    static RunRecord record;
    return record;
}

// What the record named token says of the file whose status is st: Busy
// while the run that made it lives, Leftover once it is over and the record
// lists the file, else UsersFile.
NameHolder RecordSays(const std::string& token, const struct stat& st)
{
    const std::string folder = RecordsFolder();
    if (folder.empty()) return NameHolder::UsersFile;
    const int record = ::open((folder + token).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (record < 0) return NameHolder::UsersFile;
    NameHolder holder = NameHolder::UsersFile;
    if (::flock(record, LOCK_SH | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) holder = NameHolder::Busy;
    } else {
        std::string lines = "\n";
        char block[4096];
        for (ssize_t got; (got = ::read(record, block, sizeof block)) > 0;)
            lines.append(block, static_cast<std::size_t>(got));
        if (lines.find("\n" + Identity(st)) != std::string::npos) holder = NameHolder::Leftover;
    }
    ::close(record);
    return holder;
}

// Whose working file the open file fd (whose status is st) is.
NameHolder OwnerOfMarked(int fd, const struct stat& st)
{
    char value[kTokenLength] = {};
    if (::fgetxattr(fd, kMark, value, sizeof value) != static_cast<ssize_t>(sizeof value)) return NameHolder::UsersFile;
    const std::string token(value, sizeof value);
    if (!IsToken(token)) return NameHolder::UsersFile;
    if (token == ThisRun().Token()) return NameHolder::Busy;
    return RecordSays(token, st);
}

void Mark(int fd)
{
    // A default ACL of the folder may have opened it to others.
    ::fchmod(fd, kWorkingMode);
    const std::string token = ThisRun().Note(fd);
    if (!token.empty()) ::fsetxattr(fd, kMark, token.data(), token.size(), 0);
}

// The permissions the user's umask leaves to a new file (0666 less the
// umask), as the kernel tells it; 0644 where it does not.
mode_t NewFileMode()
{
    mode_t mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[128];
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "Umask:", 6) == 0) {
                mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8)) & 0777;
                break;
            }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

// NewFileMode as it was when the last working file was made: a working file
// that becomes the user's takes it at once, so that it is a working file of
// ours until it takes its name.
std::atomic<mode_t> newFileMode{0644};

}  // namespace

void ForgetWorking(const struct stat& st)
{
    if (S_ISREG(st.st_mode)) ThisRun().Forget(st);
}

int OpenNewWorking(const std::string& path)
{
    newFileMode.store(NewFileMode());
    const held::At at = held::Within(path);
    // Made unnamed in its folder, marked, then given its name.
    const std::size_t slash = at.name.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : at.name.substr(0, slash);
    int fd;
    do {
        fd = ::openat(at.fd, folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kWorkingMode);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
        Mark(fd);
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (::linkat(AT_FDCWD, self.c_str(), at.fd, at.c_str(), AT_SYMLINK_FOLLOW) == 0) return fd;
        const int code = errno;
        struct stat st {};
        if (::fstat(fd, &st) == 0) ForgetWorking(st);
        ::close(fd);
        if (code != ENOENT) {
            errno = code;
            return -1;
        }
        // No /proc to name the file by: made under its name instead.
    }
    do {
        fd = ::openat(at.fd, at.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kWorkingMode);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) Mark(fd);
    return fd;
}

NameHolder InspectName(const std::string& path)
{
    const held::At at = held::Within(path);
    struct stat st {};
    if (::fstatat(at.fd, at.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? NameHolder::Nothing : NameHolder::UsersFile;
    if (S_ISLNK(st.st_mode)) return NameHolder::Link;
    if (!S_ISREG(st.st_mode)) return NameHolder::NoPlainFile;
    if (st.st_nlink > 1) return NameHolder::HardLinked;
    if (st.st_uid != ::geteuid()) return NameHolder::UsersFile;
    const int fd = ::openat(at.fd, at.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return NameHolder::UsersFile;
    struct stat open {};
    NameHolder holder = NameHolder::UsersFile;
    // What was looked at is what was opened.
    if (::fstat(fd, &open) == 0 && open.st_dev == st.st_dev && open.st_ino == st.st_ino && S_ISREG(open.st_mode) &&
        open.st_nlink == 1)
        holder = OwnerOfMarked(fd, open);
    ::close(fd);
    return holder;
}

bool ClearLeftover(const std::string& path)
{
    switch (InspectName(path)) {
    case NameHolder::Nothing: return true;
    case NameHolder::Leftover: {
        const held::At at = held::Within(path);
        return ::unlinkat(at.fd, at.c_str(), 0) == 0 || errno == ENOENT;
    }
    default: return false;
    }
}

void RemoveLeftovers(const std::string& folder)
{
    // A folder held open is read through its handle.
    const auto opened = held::Find(folder);
    const int fd = opened ? ::openat(opened->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                          : ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (IsWorkingFileName(name)) ClearLeftover(folder + name);
    }
}

void Unmark(const std::string& path)
{
    const held::At at = held::Within(path);
    const int fd = ::openat(at.fd, at.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    ::fremovexattr(fd, kMark);
    ::fchmod(fd, newFileMode.load());
    struct stat st {};
    if (::fstat(fd, &st) == 0) ForgetWorking(st);
    ::close(fd);
}

bool SameFile(const std::string& a, const std::string& b)
{
    const held::At atA = held::Within(a), atB = held::Within(b);
    struct stat sa {}, sb {};
    return ::fstatat(atA.fd, atA.c_str(), &sa, 0) == 0 && ::fstatat(atB.fd, atB.c_str(), &sb, 0) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string RealPath(const std::string& path)
{
    std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), std::free);
    return real ? std::string(real.get()) : path;
}

bool IsReadOnlyFile(const std::string& path)
{
    const held::At at = held::Within(path);
    struct stat st {};
    if (::fstatat(at.fd, at.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::faccessat(at.fd, at.c_str(), W_OK, 0) != 0;
}

int PathError(const std::string& path)
{
    const held::At at = held::Within(path);
    struct stat st {};
    return ::fstatat(at.fd, at.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

}  // namespace platform
