// The user's session on POSIX systems.
#include "platform/session.h"

#include <cerrno>
#include <clocale>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folders.h"
#include "platform/io.h"

namespace platform {

bool HasTerminal()
{
    return ::isatty(STDIN_FILENO) || ::isatty(STDOUT_FILENO) || ::isatty(STDERR_FILENO);
}

bool StandardOutputAttached()
{
    return true;
}

void BinaryStandardOutput() {}

// Gives the calling thread the user's locale but with the "C" number format, so that decimals keep
// their point. Other threads are unaffected. If the user's locale cannot be loaded, "C" serves for
// everything; if that fails too, the thread's locale stays as it was.
ThreadLocale::ThreadLocale()
{
    locale_t user = newlocale(LC_ALL_MASK, "", nullptr);
    if (!user) user = newlocale(LC_ALL_MASK, "C", nullptr);
    if (!user) return;
    // On success the new locale takes over user, which must not be freed separately; on failure
    // user is untouched and still has to be freed.
    locale_t numbers = newlocale(LC_NUMERIC_MASK, "C", user);
    if (!numbers) {
        freelocale(user);
        return;
    }
    uselocale(numbers);
    locale_ = numbers;
}

ThreadLocale::~ThreadLocale()
{
    if (!locale_) return;
    // A locale must not be freed while in use, so the thread first returns to the global one. This
    // acts on the calling thread, which must therefore be the one that ran the constructor.
    uselocale(LC_GLOBAL_LOCALE);
    freelocale(static_cast<locale_t>(locale_));
}

bool UserLanguageIsJapanese()
{
    return false;
}

bool HasDisplay()
{
    const std::string qpa = EnvironmentVariable("QT_QPA_PLATFORM");
    // These Qt platforms need no display server. Only the beginning is compared, so options after
    // the name do not matter.
    if (qpa.rfind("offscreen", 0) == 0 || qpa.rfind("minimal", 0) == 0) return true;
    return !EnvironmentVariable("DISPLAY").empty() || !EnvironmentVariable("WAYLAND_DISPLAY").empty();
}

std::string RuntimeFolder()
{
    const std::string xdg = EnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.empty() && IsPrivateFolder(xdg)) return xdg;
    // Else a folder in the user's own cache folder, which nobody else may
    // write in; never a name in a folder shared with others, which someone
    // else could take first.  Every run of one user finds the same folder.
    std::string cache = EnvironmentVariable("XDG_CACHE_HOME");
    // A relative path would change with the working directory, so it counts as unset.
    if (cache.empty() || cache.front() != '/') {
        std::string home = EnvironmentVariable("HOME");
        if (home.empty() || home.front() != '/') home = UserHomeFolder();
        if (home.empty()) throw EInOutError(ENOENT, "~/.cache", "cannot find");
        cache = home + "/.cache";
    }
    CreatePrivateFolders(cache);
    if (!IsUnsharedFolder(cache)) throw EInOutError(EACCES, cache, "not a private folder");
    const std::string folder = cache + "/pelmo-run";
    // An existing folder is the normal case after the first run. EEXIST says nothing about what
    // stands there, so IsPrivateFolder judges it next.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw EInOutError(errno, folder, "cannot create the folder");
    if (!IsPrivateFolder(folder)) throw EInOutError(EACCES, folder, "not a private folder");
    return folder;
}

// The result ends in "/" so that a file name can be appended directly. Without a home folder it is
// empty, where RuntimeFolder throws instead.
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
