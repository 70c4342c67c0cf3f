// Working files on POSIX systems: the mark is the extended attribute
// "user.pelmo.working", the hold an flock on the open file.  Anybody who may
// write a file may set the attribute, so the mark counts only on a file that
// nobody else could have written: one of the running user's, open to the
// user alone (mode 0600) as a working file is made.  A working file that
// becomes the user's takes the mode that the user's umask gives new files.
#include "platform/working_files.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/paths.h"
#include "platform/src/working_mark.h"

namespace platform {

namespace {

constexpr char kMark[] = "user.pelmo.working";
constexpr char kMarkValue[] = "1";
constexpr mode_t kWorkingMode = 0600;

bool Marked(const std::string& path)
{
    char value[sizeof kMarkValue] = {};
    const ssize_t n = ::lgetxattr(path.c_str(), kMark, value, sizeof value);
    return n == static_cast<ssize_t>(sizeof kMarkValue - 1) && value[0] == kMarkValue[0];
}

// True when somebody holds the file at path (an open working file).
bool Held(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return true;  // cannot be looked at: treated as taken
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

}  // namespace

namespace {

void HoldAndMark(int fd)
{
    // A default ACL of the folder may have opened it to others.
    ::fchmod(fd, kWorkingMode);
    ::flock(fd, LOCK_EX | LOCK_NB);
    ::fsetxattr(fd, kMark, kMarkValue, sizeof kMarkValue - 1, 0);
}

}  // namespace

namespace {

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

int OpenNewWorking(const std::string& path)
{
    newFileMode.store(NewFileMode());
    // Made unnamed in its folder, held and marked, then given its name.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd;
    do {
        fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kWorkingMode);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
        HoldAndMark(fd);
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return fd;
        const int code = errno;
        ::close(fd);
        if (code != ENOENT) {
            errno = code;
            return -1;
        }
        // No /proc to name the file by: made under its name instead.
    }
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kWorkingMode);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) HoldAndMark(fd);
    return fd;
}

NameHolder InspectName(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? NameHolder::Nothing : NameHolder::UsersFile;
    if (S_ISLNK(st.st_mode)) return NameHolder::Link;
    if (!S_ISREG(st.st_mode)) return NameHolder::NoPlainFile;
    if (st.st_nlink > 1) return NameHolder::HardLinked;
    // Only a file that nobody else could have marked may be ours.
    if (st.st_uid != ::geteuid() || (st.st_mode & 07777) != kWorkingMode || !Marked(path)) return NameHolder::UsersFile;
    return Held(path) ? NameHolder::Busy : NameHolder::Leftover;
}

bool ClearLeftover(const std::string& path)
{
    switch (InspectName(path)) {
    case NameHolder::Nothing: return true;
    case NameHolder::Leftover: return ::unlink(path.c_str()) == 0 || errno == ENOENT;
    default: return false;
    }
}

void RemoveLeftovers(const std::string& folder)
{
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (IsWorkingFileName(name)) ClearLeftover(folder + name);
    }
}


void Unmark(const std::string& path)
{
    ::lremovexattr(path.c_str(), kMark);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    ::fchmod(fd, newFileMode.load());
    ::close(fd);
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::string RealPath(const std::string& path)
{
    std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), std::free);
    return real ? std::string(real.get()) : path;
}

bool IsReadOnlyFile(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
}

int PathError(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? 0 : errno;
}

}  // namespace platform
