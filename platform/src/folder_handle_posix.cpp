// Folders held open on POSIX systems: a descriptor opened with O_PATH, which
// needs no permission to read the folder, only to search it; every name in
// it is then reached with the *at calls.
#include "platform/folder_handle.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <unistd.h>

#include "platform/io.h"
#include "platform/src/held_folders.h"

namespace platform {

namespace held {

namespace {

// Shares one descriptor for each held folder among the FolderHandle objects that hold it. TryOpen
// finds or makes the entry under the folder's Key and counts a user; Close counts down and drops
// the entry with its last user. Within asks Find for a path's folder and gives what an *at call
// needs. One mutex guards the table.
struct Entry {
    std::shared_ptr<const Folder> folder;
    int users = 0;
};

std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

// By the folder's path with one final separator ("" for the current folder).
std::map<std::string, Entry>& Table()
{
    static std::map<std::string, Entry> table;
    return table;
}

// Works on the text alone: "a" and "a//" both give "a/", while "./a" stays a different key.
std::string Key(const std::string& folder)
{
    if (folder.empty()) return folder;
    const std::size_t end = folder.find_last_not_of('/');
    return end == std::string::npos ? "/" : folder.substr(0, end + 1) + "/";
}

}  // namespace

// Runs when the last shared_ptr goes, which can be after the table has dropped the folder.
Folder::~Folder()
{
    ::close(fd);
}

// The pointer is copied under the lock, so the descriptor stays open for the caller even if the
// last handle closes meanwhile.
std::shared_ptr<const Folder> Find(const std::string& folder)
{
    std::lock_guard<std::mutex> guard(Lock());
    const auto& table = Table();
    if (table.empty()) return nullptr;
    const auto found = table.find(Key(folder));
    return found == table.end() ? nullptr : found->second.folder;
}

// "a/b/c.txt" looks up "a/b/" and leaves "c.txt"; a bare "c.txt" looks up the current folder's
// key, "".
At Within(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = path.substr(folder.size());
    if (!name.empty() && name != "." && name != "..")
        if (auto found = Find(folder)) {
            // Read before the move below, which leaves found empty.
            const int fd = found->fd;
            return {std::move(found), fd, std::move(name)};
        }
    return {nullptr, AT_FDCWD, path};
}

}  // namespace held

FolderHandle::~FolderHandle()
{
    Close();
}

int FolderHandle::TryOpen(const std::string& folder) noexcept
{
    // Must come before the lock is taken, as Close locks the same non-recursive mutex. The former
    // folder is let go even if the new one cannot be opened.
    Close();
    try {
        std::string key = held::Key(folder);
        std::lock_guard<std::mutex> guard(held::Lock());
        auto& entry = held::Table()[key];
        if (!entry.folder) {
            int fd;
            do {
                fd = ::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            } while (fd < 0 && errno == EINTR);
            if (fd < 0) {
                // Saved first, since the erase may change errno.
                const int code = errno;
                held::Table().erase(key);
                return code;
            }
            entry.folder = std::make_shared<const held::Folder>(fd);
        }
        ++entry.users;
        key_ = std::move(key);
        open_ = true;
        return 0;
    } catch (...) {
        return ENOMEM;
    }
}

void FolderHandle::Open(const std::string& folder)
{
    if (const int code = TryOpen(folder)) throw EInOutError(code, folder.empty() ? "." : folder, "cannot open the folder");
}

void FolderHandle::Close() noexcept
{
    // Lets the destructor follow an explicit Close without counting the user down twice.
    if (!open_) return;
    std::lock_guard<std::mutex> guard(held::Lock());
    auto& table = held::Table();
    const auto found = table.find(key_);
    if (found != table.end() && --found->second.users == 0) table.erase(found);
    open_ = false;
    key_.clear();
}

}  // namespace platform
