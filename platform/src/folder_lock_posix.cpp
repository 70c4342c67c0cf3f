// The folder lock on POSIX systems: an flock on a file of the user's own
// runtime folder named after the folder's device and inode, so that nobody
// else can take or hold it (a lock on the folder itself could be taken by
// anybody who may read the folder).  The lock ends with the process, however
// it ends; a holder that releases it removes the file.
#include "platform/folder_lock.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/io.h"
#include "platform/session.h"
#include "platform/src/held_folders.h"

namespace platform {

namespace {
// How long a waiting lock sleeps between tries and between stop questions.
constexpr std::chrono::milliseconds kRetry{2};

// The lock file of folder, or empty with error set.
std::string LockFileOf(const std::string& folder, int& error)
{
    // The folder held open is the one whose lock is meant, whatever its
    // path names now.
    const auto opened = held::Find(folder);
    struct stat st {};
    if ((opened ? ::fstat(opened->fd, &st) : ::stat(folder.empty() ? "." : folder.c_str(), &st)) != 0) {
        error = errno;
        return {};
    }
    if (!S_ISDIR(st.st_mode)) {
        error = ENOTDIR;
        return {};
    }
    std::string runtime;
    try {
        runtime = RuntimeFolder();
    } catch (const EInOutError& e) {
        error = e.ErrorCode() != 0 ? e.ErrorCode() : EACCES;
        return {};
    }
    char name[80];
    std::snprintf(name, sizeof name, "/pelmo-folder-%llx-%llx.lock", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    error = 0;
    return runtime + name;
}

// True when fd is still the file named path (a releasing holder removes it).
bool StillNamed(int fd, const std::string& path)
{
    struct stat open {}, named {};
    return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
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
    for (;;) {
        int fd;
        do {
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return false;
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
            if ((errno != EWOULDBLOCK && errno != EINTR) || (stopRequested && stopRequested())) {
                ::close(fd);
                return false;
            }
            std::this_thread::sleep_for(kRetry);
        }
        if (StillNamed(fd, path)) {
            fd_ = fd;
            path_ = path;
            return true;
        }
        ::close(fd);  // the holder before removed it: a new one is made
    }
}

bool FolderLock::Busy(const std::string& folder)
{
    int error = 0;
    const std::string path = LockFileOf(folder, error);
    if (path.empty()) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool busy = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return busy;
}

void FolderLock::Release() noexcept
{
    if (fd_ < 0) return;
    // Removed while still held, then unlocked explicitly: a forked copy of
    // the descriptor must not keep it.
    ::unlink(path_.c_str());
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

}  // namespace platform
