// The Japanese message catalogue built into the programs (made of po/ja.po
// at build time): the translations of the English texts the sources mark
// (N_, NN_, Tr), as UTF-8, for the windows that speak Japanese whatever the
// user's locale.
#pragma once

#include <string>

#include "platform/reason.h"

namespace catalogue {

// The translation of msgid, or msgid itself when there is none.
const char* JapaneseText(const char* msgid);
// The translation of a text with a plural form (Japanese has one form), or
// the English form for n when there is none.
const char* JapanesePlural(const char* singular, const char* plural, unsigned long n);
// A reason said in Japanese: its texts translated, its plain words as they are.
std::string Japanese(const platform::Reason& reason);

}  // namespace catalogue
