// The user's language on POSIX systems.  An installed program reads the
// catalogues through gettext from the locale folder fixed when it was built;
// any other copy (the build tree, a copy anywhere) speaks from the
// catalogue built into it, and reads no folder at all: a folder beside a
// copy may be anybody's.
#include <libintl.h>

#include <clocale>
#include <cstring>
#include <string>
#include <string_view>

#include "converter/core/messages.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/working_files.h"

namespace converter {

namespace {

constexpr const char* kDomain = "pelmo";

enum class Source { Untranslated, Installed, BuiltIn };
Source source = Source::Untranslated;

// True when this program is the installed one: it runs from the program
// folder it was built for.
bool RunsInstalled()
{
    const std::string program = platform::path::FolderWithSeparator(platform::ProgramFile());
    return !program.empty() && platform::SameFile(program, PELMO_INSTALLED_PROGRAM_FOLDER);
}

}  // namespace

// Whether the messages are to be Japanese, chosen as gettext chooses a
// catalogue among those there are (Japanese alone): under the C locale
// nothing is translated; else each language of LANGUAGE in turn (or, without
// it, the locale's) until one has a catalogue, and "C" ends the search.
bool MessagesInJapanese(const char* messagesLocale, const char* languageVariable)
{
    const std::string_view locale = messagesLocale ? messagesLocale : "C";
    if (locale == "C" || locale == "POSIX") return false;
    std::string_view list = languageVariable && *languageVariable ? languageVariable : locale;
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        const std::string_view entry = list.substr(0, colon);
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        if (entry == "C" || entry == "POSIX") return false;
        if (entry.substr(0, entry.find_first_of("_.@")) == "ja") return true;
    }
    return false;
}

void SetUpLanguage()
{
    // The user's locale for the messages and the characters; numbers keep
    // their decimal point in every report.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    if (RunsInstalled()) {
        bindtextdomain(kDomain, PELMO_INSTALLED_LOCALE_FOLDER);
        // The translations come as UTF-8 whatever the locale's characters:
        // the system's texts here are UTF-8.
        bind_textdomain_codeset(kDomain, "UTF-8");
        source = Source::Installed;
        return;
    }
    const std::string language = platform::EnvironmentVariable("LANGUAGE");
    if (MessagesInJapanese(std::setlocale(LC_MESSAGES, nullptr), language.c_str())) source = Source::BuiltIn;
}

namespace catalogue {

const char* UserText(const char* msgid)
{
    switch (source) {
    case Source::Installed: return dgettext(kDomain, msgid);
    case Source::BuiltIn: return JapaneseText(msgid);
    case Source::Untranslated: break;
    }
    return msgid;
}

const char* UserPlural(const char* singular, const char* plural, unsigned long n)
{
    switch (source) {
    case Source::Installed: return dngettext(kDomain, singular, plural, n);
    case Source::BuiltIn: return JapanesePlural(singular, plural, n);
    case Source::Untranslated: break;
    }
    return n == 1 ? singular : plural;
}

}  // namespace catalogue

}  // namespace converter
