// The user's session on POSIX systems.
#include "platform/session.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folders.h"
#include "platform/io.h"

namespace platform {

namespace {

// A folder that is ours alone: a real folder (no link), owned by us, that
// nobody else may enter.
bool PrivateFolder(const std::string& folder)
{
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

}  // namespace

bool HasTerminal()
{
    return ::isatty(STDIN_FILENO) || ::isatty(STDOUT_FILENO) || ::isatty(STDERR_FILENO);
}

bool HasDisplay()
{
    const std::string qpa = EnvironmentVariable("QT_QPA_PLATFORM");
    if (qpa.rfind("offscreen", 0) == 0 || qpa.rfind("minimal", 0) == 0) return true;
    return !EnvironmentVariable("DISPLAY").empty() || !EnvironmentVariable("WAYLAND_DISPLAY").empty();
}

std::string RuntimeFolder()
{
    const std::string xdg = EnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.empty() && PrivateFolder(xdg)) return xdg;
    std::string tmp = EnvironmentVariable("TMPDIR");
    if (tmp.empty()) tmp = "/tmp";
    const std::string own = tmp + "/pelmo-" + std::to_string(::getuid());
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) throw EInOutError(errno, own, "cannot create");
    if (!PrivateFolder(own)) throw EInOutError(EACCES, own, "not a private folder");
    return own;
}

std::string SettingsFolder(bool create)
{
    std::string base = EnvironmentVariable("XDG_CONFIG_HOME");
    if (base.empty() || base[0] != '/') {
        std::string home = EnvironmentVariable("HOME");
        if (home.empty()) home = UserHomeFolder();
        if (home.empty()) return "";
        base = home + "/.config";
    }
    const std::string folder = base + "/pelmo";
    if (create) CreatePrivateFolders(folder);
    return folder + "/";
}

}  // namespace platform
