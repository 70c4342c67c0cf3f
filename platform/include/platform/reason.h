// What a program tells a person, kept so that it can be said in any
// language: an English text with places ("%s", or "%1$s", "%2$s"... where a
// translation reorders them) for its words, each of them plain words (a
// path, a number, the system's own words) or another such text.  English()
// says it as written; a program with a catalogue of the texts says it in
// its user's language.  The texts are literals marked N_ (or NN_ for a
// singular and a plural), so that the catalogue's template gathers them.
#pragma once

#include <string>
#include <vector>

#ifndef N_
#define N_(text) text
#endif
// A singular and a plural text, as the two arguments Reason::Counted takes.
#define NN_(singular, plural) singular, plural

namespace platform {

class Reason {
public:
    Reason() = default;
    // Plain words, said as they are.
    Reason(std::string words) : words_(std::move(words)) {}
    Reason(const char* words) : words_(words) {}

    // A text (a literal) with the words for its places.
    static Reason Text(const char* text, std::vector<Reason> words = {});
    // A text chosen by n: singular for 1, plural otherwise (in English).
    static Reason Counted(const char* singular, const char* plural, unsigned long n, std::vector<Reason> words = {});

    // The text, or null for plain words.
    const char* TextOf() const { return text_; }
    // With a plural: the plural text and the count.
    const char* PluralOf() const { return plural_; }
    unsigned long Count() const { return count_; }
    // Plain words, or the words put in a text.
    const std::string& Plain() const { return words_; }
    const std::vector<Reason>& Words() const { return args_; }

    std::string English() const;
    bool empty() const { return !text_ && words_.empty(); }

private:
    const char* text_ = nullptr;
    const char* plural_ = nullptr;
    unsigned long count_ = 0;
    std::string words_;
    std::vector<Reason> args_;
};

// Puts args into a text: "%s" in order, "%N$s" by number, "%%" as "%".  A
// place with no words stays as it is.
std::string FillIn(const std::string& text, const std::vector<std::string>& args);

}  // namespace platform
