// Folders held open on Windows: the folder and every folder above it, each
// opened as itself (a junction as the junction, not followed) and without
// sharing deletion, so that while they are held nobody can rename, move,
// remove or replace any of them: the folder's path then keeps naming the
// folder that was opened, and so does every path of a file in it.
#include "platform/folder_handle.h"

#include <windows.h>

#include <map>
#include <mutex>
#include <vector>

#include "platform/io.h"
#include "platform/paths.h"

namespace platform {

namespace {

struct Entry {
    std::vector<HANDLE> handles;  // the folder's first, then those above it
    int users = 0;
};

HANDLE Hold(const std::string& folder)
{
    // Listing access, not attributes alone: only a handle with access to
    // the data takes part in sharing, and so keeps others from renaming.
    return CreateFileA(folder.empty() ? "." : folder.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Holds folder and the folders above it; the system's error code when the
// folder itself cannot be held (a folder above that cannot be opened is
// passed by).
DWORD HoldAll(const std::string& folder, std::vector<HANDLE>& handles)
{
    const HANDLE own = Hold(folder);
    if (own == INVALID_HANDLE_VALUE) return GetLastError();
    handles.push_back(own);
    for (std::string at = path::FolderOf(folder); !at.empty();) {
        const HANDLE h = Hold(at);
        if (h != INVALID_HANDLE_VALUE) handles.push_back(h);
        const std::string up = path::FolderOf(at);
        if (up == at) break;
        at = up;
    }
    return 0;
}

std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

std::map<std::string, Entry>& Table()
{
    static std::map<std::string, Entry> table;
    return table;
}

}  // namespace

FolderHandle::~FolderHandle()
{
    Close();
}

int FolderHandle::TryOpen(const std::string& folder) noexcept
{
    Close();
    try {
        std::lock_guard<std::mutex> guard(Lock());
        auto& entry = Table()[folder];
        if (entry.handles.empty()) {
            if (const DWORD code = HoldAll(folder, entry.handles)) {
                Table().erase(folder);
                return static_cast<int>(code);
            }
        }
        ++entry.users;
        key_ = folder;
        open_ = true;
        return 0;
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

void FolderHandle::Open(const std::string& folder)
{
    if (const int code = TryOpen(folder)) throw EInOutError(code, folder.empty() ? "." : folder, "cannot open the folder");
}

void FolderHandle::Close() noexcept
{
    if (!open_) return;
    std::lock_guard<std::mutex> guard(Lock());
    auto& table = Table();
    const auto found = table.find(key_);
    if (found != table.end() && --found->second.users == 0) {
        for (HANDLE h : found->second.handles) CloseHandle(h);
        table.erase(found);
    }
    open_ = false;
    key_.clear();
}

}  // namespace platform
