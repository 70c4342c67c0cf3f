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

namespace {

// The number of names tried under the temporary folder: the usual one and
// those after it, when someone else has taken the ones before.
constexpr int kTemporaryNames = 16;

}  // namespace

bool HasTerminal()
{
    return ::isatty(STDIN_FILENO) || ::isatty(STDOUT_FILENO) || ::isatty(STDERR_FILENO);
}

bool StandardOutputAttached()
{
    return true;
}

void BinaryStandardOutput() {}

ThreadLocale::ThreadLocale()
{
    locale_t user = newlocale(LC_ALL_MASK, "", nullptr);
    if (!user) user = newlocale(LC_ALL_MASK, "C", nullptr);
    if (!user) return;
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
    if (qpa.rfind("offscreen", 0) == 0 || qpa.rfind("minimal", 0) == 0) return true;
    return !EnvironmentVariable("DISPLAY").empty() || !EnvironmentVariable("WAYLAND_DISPLAY").empty();
}

std::string RuntimeFolder()
{
    const std::string xdg = EnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.empty() && IsPrivateFolder(xdg)) return xdg;
    // Every run of the user's looks for the same names in the same order, so
    // that all of them meet in the first one that is the user's alone; a name
    // someone else has taken is passed by, never used.
    std::string tmp = EnvironmentVariable("TMPDIR");
    if (tmp.empty()) tmp = "/tmp";
    const std::string usual = tmp + "/pelmo-" + std::to_string(::getuid());
    for (int n = 0; n < kTemporaryNames; ++n) {
        const std::string folder = n == 0 ? usual : usual + "." + std::to_string(n);
        if (MakePrivateFolder(folder)) return folder;
    }
    // The user's own cache folder, which nobody else may write in.
    std::string cache = EnvironmentVariable("XDG_CACHE_HOME");
    if (cache.empty() || cache.front() != '/') cache = UserHomeFolder() + "/.cache";
    if (IsUnsharedFolder(cache) && MakePrivateFolder(cache + "/pelmo-run")) return cache + "/pelmo-run";
    throw EInOutError(EACCES, usual, "not a private folder");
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
