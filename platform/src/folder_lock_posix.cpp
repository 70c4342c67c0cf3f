// The folder lock on POSIX systems: flock on the folder itself, opened for
// reading.  The lock ends with the process, however it ends.
#include "platform/folder_lock.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {
// How long a waiting lock sleeps between tries and between stop questions.
constexpr std::chrono::milliseconds kRetry{2};
}  // namespace

FolderLock::~FolderLock()
{
    Release();
}

namespace {

// The folder opened for its lock, or -1 with errno set.
int OpenFolder(const std::string& folder)
{
    const std::string name = folder.empty() ? "." : folder;
    int fd;
    do {
        fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

int FolderLock::Problem(const std::string& folder)
{
    const int fd = OpenFolder(folder);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

bool FolderLock::Acquire(const std::string& folder, const std::function<bool()>& stopRequested)
{
    Release();
    const int fd = OpenFolder(folder);
    if (fd < 0) return false;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return true;
        }
        if ((errno != EWOULDBLOCK && errno != EINTR) || (stopRequested && stopRequested())) break;
        std::this_thread::sleep_for(kRetry);
    }
    ::close(fd);
    return false;
}

void FolderLock::Release() noexcept
{
    if (fd_ < 0) return;
    // Unlocked explicitly: a forked copy of the descriptor must not keep it.
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace platform
