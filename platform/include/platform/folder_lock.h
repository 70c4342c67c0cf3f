// An exclusive lock tied to a folder and shared by every process of the user
// that takes it, so that the user's conversions never work in one folder at
// once.  It lives where only the user can reach it, so that no other user
// can take it and hold a conversion up: a file in the user's runtime folder
// (RuntimeFolder) named after the folder's identity (device and inode on
// POSIX systems, volume and file index on Windows), locked while held and
// removed by its holder.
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
    // Why the lock of folder cannot be had at all (no such folder, no
    // runtime folder): the system's error code, or 0.
    static int Problem(const std::string& folder);
    // True when another conversion of the user's holds the lock of folder
    // now (a wait for it can be named).
    static bool Busy(const std::string& folder);

private:
#ifdef _WIN32
    void* file_ = nullptr;
#else
    int fd_ = -1;
    std::string path_;
#endif
};

}  // namespace platform
