// The Japanese catalogue built into the programs: the bytes of the message
// catalogue (".mo") made of po/ja.po, read in place.
#include "po/japanese.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace catalogue {

// Made at build time from po/ja.po.
extern const unsigned char kJapaneseCatalogue[];
extern const std::size_t kJapaneseCatalogueSize;

namespace {

constexpr std::uint32_t kMagic = 0x950412de;

std::uint32_t Word(std::size_t at)
{
    if (at + 4 > kJapaneseCatalogueSize) return 0;
    std::uint32_t w;
    std::memcpy(&w, kJapaneseCatalogue + at, 4);
    return w;
}

// The string at table entry i: its length, then its offset.
std::string_view Entry(std::size_t table, std::uint32_t i)
{
    const std::uint32_t length = Word(table + 8u * i), offset = Word(table + 8u * i + 4);
    if (offset > kJapaneseCatalogueSize || length > kJapaneseCatalogueSize - offset) return {};
    return {reinterpret_cast<const char*>(kJapaneseCatalogue) + offset, length};
}

// The translation of key (for a plural the singular, a NUL and the
// plural), by a binary search of the sorted originals; null when none.
const char* Find(std::string_view key)
{
    // msgfmt writes the machine's byte order: a catalogue of another is no catalogue here.
    if (Word(0) != kMagic) return nullptr;
    const std::uint32_t count = Word(8);
    const std::size_t originals = Word(12), translations = Word(16);
    std::uint32_t low = 0, high = count;
    while (low < high) {
        const std::uint32_t mid = low + (high - low) / 2;
        const int order = key.compare(Entry(originals, mid));
        if (order == 0) {
            const std::string_view t = Entry(translations, mid);
            return t.empty() ? nullptr : t.data();
        }
        if (order < 0)
            high = mid;
        else
            low = mid + 1;
    }
    return nullptr;
}

}  // namespace

const char* JapaneseText(const char* msgid)
{
    const char* t = Find(msgid);
    return t ? t : msgid;
}

const char* JapanesePlural(const char* singular, const char* plural, unsigned long n)
{
    std::string key = singular;
    key += '\0';
    key += plural;
    // Japanese has one form: the first.
    if (const char* t = Find(key)) return t;
    return n == 1 ? singular : plural;
}


std::string Japanese(const platform::Reason& reason)
{
    if (!reason.TextOf()) return reason.Plain();
    const char* text = reason.PluralOf() ? JapanesePlural(reason.TextOf(), reason.PluralOf(), reason.Count())
                                         : JapaneseText(reason.TextOf());
    std::vector<std::string> words;
    for (const platform::Reason& w : reason.Words()) words.push_back(Japanese(w));
    return platform::FillIn(text, words);
}

}  // namespace catalogue
