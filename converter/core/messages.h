// What the converter says to a person, in the person's language.  Every
// message is an English text of the catalogue (po/pelmo.pot); the terminal
// says it in the user's language (gettext's LANGUAGE, LC_ALL, LC_MESSAGES,
// LANG; on Windows the user's display language), the windows in Japanese,
// as the editor speaks.  Machine-read output (file contents, the lines
// tools parse) never goes through here.
#pragma once

#include <string>
#include <vector>

#include "platform/io.h"
#include "platform/reason.h"

namespace converter {

class Message {
public:
    Message() = default;
    // Words as they came (a path, a number, the system's own words), in the
    // system's text; said as they are.
    Message(std::string words) : words_(std::move(words)) {}
    Message(const char* words) : words_(words) {}

    // Words that are UTF-8 already (a title, a text shown before).
    static Message Utf8(std::string words);
    // A message of the catalogue: msgid (a literal) with args put in for its
    // "%s" in order, or for "%1$s", "%2$s"... where a translation reorders
    // them; "%%" is a "%".
    static Message Of(const char* msgid, std::vector<Message> args = {});
    // The same with a singular and a plural text, chosen by n.
    static Message Counted(const char* singular, const char* plural, unsigned long n, std::vector<Message> args = {});
    // The system's own words for a failure: said as they are on the
    // terminal (the system speaks the user's language), in Japanese as the
    // catalogue has kindMsgid (when given) in the windows.
    static Message System(std::string words, const char* kindMsgid);

    // In the user's language, as the system's text (for the terminal).
    std::string Said() const;
    // In Japanese, as UTF-8 (for the windows).
    std::string Japanese() const;

    bool empty() const { return !msgid_ && words_.empty(); }

private:
    std::string Render(bool japanese) const;

    std::string words_;
    const char* msgid_ = nullptr;
    const char* plural_ = nullptr;
    unsigned long count_ = 0;
    bool system_ = false;
    bool utf8_ = false;
    std::vector<Message> args_;
};

// A message of the catalogue (the keyword the catalogue's template is
// gathered by).
inline Message Tr(const char* msgid, std::vector<Message> args = {})
{
    return Message::Of(msgid, std::move(args));
}
inline Message TrN(const char* singular, const char* plural, unsigned long n, std::vector<Message> args = {})
{
    return Message::Counted(singular, plural, n, std::move(args));
}

// The reason of a file failure: the system's words on the terminal, the
// kind's own in the windows.
Message ReasonOf(const platform::EInOutError& e);
// The same for the system's words for a failure of a kind.
Message ReasonOf(platform::ErrorKind kind, std::string words);
// The whole failure, as the error's text has it: what failed, on which
// file, and why.
Message FailureOf(const platform::EInOutError& e);

// A reason the library or a file format gives, in the user's words.
Message MessageOf(const platform::Reason& reason);

using platform::FillIn;

// Makes the user's language known to the program: once, early in main.
// On POSIX systems an installed program reads the catalogues installed with
// it (the folder fixed when it was built); any other copy reads no
// catalogue folder and speaks from the one built into it.
void SetUpLanguage();
#ifndef _WIN32
// Whether gettext would choose the Japanese catalogue, were it the only one:
// messagesLocale is the locale of the messages as the C library set it,
// languageVariable the value of LANGUAGE (empty or null when unset).
bool MessagesInJapanese(const char* messagesLocale, const char* languageVariable);
#endif

namespace catalogue {
// The catalogue's text in the user's language (UTF-8), or msgid.
const char* UserText(const char* msgid);
const char* UserPlural(const char* singular, const char* plural, unsigned long n);
// The Japanese catalogue built into the program (UTF-8), or msgid.
const char* JapaneseText(const char* msgid);
const char* JapanesePlural(const char* singular, const char* plural, unsigned long n);
}  // namespace catalogue

}  // namespace converter
