// The user's language on POSIX systems: gettext, with the catalogues
// installed beside the program's folder.
#include <libintl.h>

#include <clocale>
#include <string>

#include "converter/core/messages.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace converter {

namespace {

constexpr const char* kDomain = "pelmo";

}  // namespace

void SetUpLanguage()
{
    // The user's locale for the messages and the characters; numbers keep
    // their decimal point in every report.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    const std::string program = platform::path::FolderWithSeparator(platform::ProgramFile());
    if (program.empty()) return;
    // Where the programs are installed, else where the build tree keeps them.
    for (const char* relative : {PELMO_LOCALE_FROM_PROGRAM, PELMO_BUILD_LOCALE_FROM_PROGRAM}) {
        const std::string folder = program + relative;
        if (!platform::OnlyUserOrAdministratorCanChange(folder)) continue;
        bindtextdomain(kDomain, folder.c_str());
        break;
    }
    // The translations come as UTF-8 whatever the locale's characters: the
    // system's texts here are UTF-8.
    bind_textdomain_codeset(kDomain, "UTF-8");
}

namespace catalogue {

const char* UserText(const char* msgid)
{
    return dgettext(kDomain, msgid);
}

const char* UserPlural(const char* singular, const char* plural, unsigned long n)
{
    return dngettext(kDomain, singular, plural, n);
}

}  // namespace catalogue

}  // namespace converter
