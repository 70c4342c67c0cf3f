// Folders and the user's environment on POSIX systems.
#include "platform/folders.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/io.h"

namespace platform {

// Making or removing an entry needs both write and search permission on the folder, so both are
// asked for. An empty name means the current folder.
bool FolderWritable(const std::string& folder)
{
    return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

void CreatePrivateFolders(const std::string& folder)
{
    // Each prefix that ends before a "/" (and the whole path), outermost first.
    for (std::size_t end = 1; end <= folder.size(); ++end) {
        // For "/a//b/" the parts made are "/a" and "/a//b": a prefix that itself ends in a
        // separator is passed over by the next test.
        if (end < folder.size() && folder[end] != '/') continue;
        if (folder[end - 1] == '/') continue;
        const std::string part = folder.substr(0, end);
        struct stat st {};
        if (::stat(part.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) continue;
            throw EInOutError(ENOTDIR, part, "cannot create the folder");
        }
        // Another process may make the same folder between the stat and the mkdir, so EEXIST is no
        // failure here. Mode 0700 goes to new folders only; those already there keep theirs.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) throw EInOutError(errno, part, "cannot create the folder");
    }
}

bool IsPrivateFolder(const std::string& folder)
{
    struct stat st {};
    // lstat refuses a link even when it leads to a private folder. Mode 0700 passes; 0750 fails,
    // since 0750 & 077 leaves 050.
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

// Weaker than IsPrivateFolder: links are followed and others may read, but not write. So 0755
// passes and 0775 fails.
bool IsUnsharedFolder(const std::string& folder)
{
    struct stat st {};
    return ::stat(folder.empty() ? "." : folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool OnlyUserOrAdministratorCanChange(const std::string& folder)
{
    // Links are resolved first, so that the climb below meets the real parents.
    char* real = ::realpath(folder.empty() ? "." : folder.c_str(), nullptr);
    if (!real) return false;
    std::string at = real;
    std::free(real);
    for (;;) {
        struct stat st {};
        if (::stat(at.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
        if (st.st_uid != ::getuid() && st.st_uid != 0) return false;
        // In a sticky folder others cannot rename or remove what is not theirs, so a parent with
        // mode 1777 passes although everybody may write there.
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0) return false;
        if (at == "/") return true;
        const std::size_t slash = at.find_last_of('/');
        // The climb goes from "/a/b" to "/a" and then to "/", where the loop ends.
        at = slash == 0 ? "/" : at.substr(0, slash);
    }
}

std::string CreateFreshPrivateFolder(const std::string& prefix)
{
    std::string name = prefix + "XXXXXX";
    // mkdtemp writes the chosen name over the six X's in place, hence the writable data().
    if (::mkdtemp(name.data()) == nullptr) throw EInOutError(errno, prefix, "cannot create the folder");
    return name;
}

bool MakePrivateFolder(const std::string& folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    // An existing folder counts only if it passes the same test as a new one, so one owned by
    // another user gives false.
    return IsPrivateFolder(folder);
}

bool RemoveEmptyFolder(const std::string& folder)
{
    return ::rmdir(folder.c_str()) == 0;
}

std::string EnvironmentVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string UserHomeFolder()
{
    const passwd* user = ::getpwuid(::getuid());
    return user && user->pw_dir ? user->pw_dir : "";
}

}  // namespace platform
