// Working files on POSIX systems: the mark is the extended attribute
// "user.pelmo.working", the hold an flock on the open file.
#include "platform/working_files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/paths.h"
#include "working_mark.h"

namespace platform {

namespace {

constexpr char kMark[] = "user.pelmo.working";
constexpr char kMarkValue[] = "1";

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
    ::flock(fd, LOCK_EX | LOCK_NB);
    ::fsetxattr(fd, kMark, kMarkValue, sizeof kMarkValue - 1, 0);
}

}  // namespace

int OpenNewWorking(const std::string& path)
{
    // Made unnamed in its folder, held and marked, then given its name.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd;
    do {
        fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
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
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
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
    if (!Marked(path)) return NameHolder::UsersFile;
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
