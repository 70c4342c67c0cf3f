// An exclusive lock tied to a folder and shared by every process that takes
// it, so that the programs of the system never work in one folder at once.
// Taking it leaves no file behind: on POSIX systems it is an advisory lock on
// the folder itself, on Windows a named mutex whose name is derived from the
// folder's full path.
#pragma once

#include <functional>
#include <string>

namespace platform {

class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock();  // releases
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Waits until this object holds the lock of folder (empty: the current
    // folder), asking stopRequested between tries.  False when it was asked
    // to stop, or when the folder cannot be reached; it holds nothing then.
    // On Windows the lock belongs to the thread that took it: release it on
    // that thread.
    bool Acquire(const std::string& folder, const std::function<bool()>& stopRequested);
    void Release() noexcept;
    // Why the lock of folder cannot be had at all (a folder that may be
    // written but not read, say): the system's error code, or 0.
    static int Problem(const std::string& folder);

private:
#ifdef _WIN32
    void* mutex_ = nullptr;
#else
    int fd_ = -1;
#endif
};

}  // namespace platform
