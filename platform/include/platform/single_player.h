// One player at a time for one sound file.  A player holds a lock named after
// the sound file's path in the user's runtime folder (RuntimeFolder); a newer player of the
// same file asks the holder to end, waits until it has, and then holds the
// lock itself.  The lock goes with the process that holds it, however that
// process ends; a holder that releases it removes the lock file.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace platform {

class PlayerLock {
public:
    PlayerLock() = default;
    ~PlayerLock();  // releases
    PlayerLock(const PlayerLock&) = delete;
    PlayerLock& operator=(const PlayerLock&) = delete;

    enum class Outcome { Taken, Cancelled, HolderStuck };

    // Takes the lock of soundPath (its folder resolved, so that two spellings
    // of one file meet).  A process holding it is sent SIGTERM, and SIGKILL
    // when it has not ended after grace; cancelled is asked between tries and
    // ends the wait when it answers true.  Raises EInOutError naming the lock
    // file when that cannot be made.  On Windows the holder is asked through
    // a named event, which its lock answers with RequestStop(SIGTERM) (see
    // stop.h), and ended with TerminateProcess after grace.
    Outcome Take(const std::string& soundPath, const std::function<bool()>& cancelled,
                 std::chrono::milliseconds grace = std::chrono::seconds(3));
    void Release() noexcept;
    bool Held() const noexcept;

    // The lock file that Take uses for soundPath.
    static std::string LockPath(const std::string& soundPath);

private:
#ifdef _WIN32
    void* file_ = nullptr;  // the lock file, open
    struct Watcher;         // answers a newer player's request to end
    Watcher* watcher_ = nullptr;
    void HoldAs(void* request);
#else
    int fd_ = -1;
#endif
    std::string path_;
};

}  // namespace platform
