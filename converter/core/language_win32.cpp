// The user's language on Windows: the Japanese catalogue is built into the
// program, and speaks when the user's display language is Japanese.
#include "converter/core/messages.h"
#include "platform/session.h"

namespace converter {

namespace {

bool japanese = false;

}  // namespace

void SetUpLanguage()
{
    japanese = platform::UserLanguageIsJapanese();
}

namespace catalogue {

const char* UserText(const char* msgid)
{
    return japanese ? JapaneseText(msgid) : msgid;
}

const char* UserPlural(const char* singular, const char* plural, unsigned long n)
{
    return japanese ? JapanesePlural(singular, plural, n) : n == 1 ? singular : plural;
}

}  // namespace catalogue

}  // namespace converter
