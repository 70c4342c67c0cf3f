// The converter's Japanese texts: those of the catalogue built into the
// programs (po/japanese.h).
#include "converter/core/messages.h"
#include "po/japanese.h"

namespace converter::catalogue {

const char* JapaneseText(const char* msgid)
{
    return ::catalogue::JapaneseText(msgid);
}

const char* JapanesePlural(const char* singular, const char* plural, unsigned long n)
{
    return ::catalogue::JapanesePlural(singular, plural, n);
}

}  // namespace converter::catalogue
