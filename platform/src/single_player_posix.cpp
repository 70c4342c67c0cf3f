// One player at a time for one sound file, on POSIX systems: a record lock on
// a file in the user's runtime folder.  The system itself tells who holds a
// record lock (F_GETLK), so no process number is ever read from a file that
// might be stale.
#include "platform/single_player.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/src/fnv1a.h"
#include "platform/io.h"
#include "platform/session.h"

namespace platform {

namespace {

// The sound file's path with its folder resolved: links and "." or ".."
// parts in the folder no longer tell two spellings of one file apart.
std::string ResolvedPath(const std::string& soundPath)
{
    const std::size_t slash = soundPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : soundPath.substr(0, slash);
    char resolved[PATH_MAX];
    if (::realpath(folder.c_str(), resolved) == nullptr) return soundPath;
    std::string out = resolved;
    if (out.back() != '/') out.push_back('/');
    out.append(soundPath, slash == std::string::npos ? 0 : slash + 1, std::string::npos);
    return out;
}

struct flock WholeFile(short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return lock;
}

}  // namespace

std::string PlayerLock::LockPath(const std::string& soundPath)
{
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Fnv1a(ResolvedPath(soundPath))));
    return RuntimeFolder() + "/pelmo-player-" + hex + ".lock";
}

PlayerLock::~PlayerLock()
{
    Release();
}

bool PlayerLock::Held() const noexcept
{
    return fd_ >= 0;
}

void PlayerLock::Release() noexcept
{
    // The file goes while it is still locked; a player that waits on it
    // finds, once it holds it, that the name is no longer its file.
    if (fd_ >= 0) {
        ::unlink(path_.c_str());
        ::close(fd_);
    }
    fd_ = -1;
}

namespace {

int OpenLockFile(const std::string& lockPath)
{
    int fd;
    do {
        fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw EInOutError(errno, lockPath, "cannot open");
    return fd;
}

// True when the open file still bears the lock file's name.
bool StillNamed(int fd, const std::string& lockPath)
{
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(lockPath.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

}  // namespace

PlayerLock::Outcome PlayerLock::Take(const std::string& soundPath, const std::function<bool()>& cancelled,
                                     std::chrono::milliseconds grace)
{
    Release();
    const std::string lockPath = LockPath(soundPath);
    int fd = OpenLockFile(lockPath);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    pid_t asked = 0;
    Clock::time_point askedAt{};
    bool killed = false;
    for (;;) {
        struct flock lock = WholeFile(F_WRLCK);
        if (::fcntl(fd, F_SETLK, &lock) == 0) {
            if (StillNamed(fd, lockPath)) {
                fd_ = fd;
                path_ = lockPath;
                return Outcome::Taken;
            }
            // The holder removed the file as it let go: start over on the new one.
            ::close(fd);
            fd = OpenLockFile(lockPath);
            continue;
        }
        if (errno != EACCES && errno != EAGAIN && errno != EINTR) {
            const int code = errno;
            ::close(fd);
            throw EInOutError(code, lockPath, "cannot lock");
        }
        if (cancelled && cancelled()) {
            ::close(fd);
            return Outcome::Cancelled;
        }
        struct flock holder = WholeFile(F_WRLCK);
        // Who holds it; a holder the system cannot name (another process
        // namespace gives 0) is only waited for.
        if (::fcntl(fd, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK && holder.l_pid > 0 &&
            holder.l_pid != ::getpid()) {
            if (holder.l_pid != asked) {
                asked = holder.l_pid;
                askedAt = Clock::now();
                killed = false;
                ::kill(asked, SIGTERM);
            } else if (!killed && Clock::now() - askedAt > grace) {
                killed = true;
                ::kill(asked, SIGKILL);
            }
        }
        if (Clock::now() - (asked != 0 ? askedAt : start) > 2 * grace) {
            ::close(fd);
            return Outcome::HolderStuck;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace platform
