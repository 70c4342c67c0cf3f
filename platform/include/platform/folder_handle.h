// Work in a folder through an open handle of it.  While a FolderHandle holds
// a folder open, every file operation of this process on a name directly in
// that folder (the folder's path, as given to Open, followed by a name) is
// done relative to the handle, never by the path: whatever becomes of the
// path meanwhile (the folder renamed, swapped for another, replaced by a
// link), the files made, read, renamed, looked at and removed are those of
// the folder that was opened, or the operation fails with its reason.
#pragma once

#include <string>

namespace platform {

class FolderHandle {
public:
    FolderHandle() = default;
    ~FolderHandle();  // closes
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    // Opens folder (empty: the current folder; a final separator or none).
    // A folder that this process holds open already under the same path is
    // shared, not opened again.  0, or the system's error code; nothing is
    // held then.
    int TryOpen(const std::string& folder) noexcept;
    // The same, raising EInOutError "cannot open the folder" on failure.
    void Open(const std::string& folder);
    void Close() noexcept;
    bool IsOpen() const noexcept { return open_; }

private:
    std::string key_;
    bool open_ = false;
};

}  // namespace platform
