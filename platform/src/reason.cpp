/*
 * Keeps a message as a text with placeholders and a tree of nested reasons to fill them, and
 * renders it only on demand. English renders the arguments first, then passes the finished strings
 * to FillIn. Text and Counted store the bare pointers they are given, so those strings must
 * outlive the Reason.
 */
#include "platform/reason.h"

namespace platform {

Reason Reason::Text(const char* text, std::vector<Reason> words)
{
    Reason r;
    r.text_ = text;
    r.args_ = std::move(words);
    return r;
}

Reason Reason::Counted(const char* singular, const char* plural, unsigned long n, std::vector<Reason> words)
{
    Reason r = Text(singular, std::move(words));
    r.plural_ = plural;
    r.count_ = n;
    return r;
}

std::string Reason::English() const
{
    if (!text_) return words_;
    std::vector<std::string> args;
    args.reserve(args_.size());
    for (const Reason& a : args_) args.push_back(a.English());
    // The count only chooses the form, 0 taking the plural; the number itself shows only if it is
    // among the arguments.
    return FillIn(plural_ && count_ != 1 ? plural_ : text_, args);
}

std::string FillIn(const std::string& text, const std::vector<std::string>& args)
{
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        if (text[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // "%s", or "%N$s" with N from 1.
        std::size_t at = i + 1, number = 0;
        // Reading stops once the number reaches 100, so it never exceeds 999 and cannot overflow.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && number < 100)
            number = number * 10 + static_cast<std::size_t>(text[at++] - '0');
        const bool numbered = number > 0 && at + 1 < text.size() && text[at] == '$' && text[at + 1] == 's';
        const bool plain = at == i + 1 && text[at] == 's';
        const std::size_t index = numbered ? number - 1 : next;
        // A placeholder that is malformed or has no argument stays visible: its "%" is copied here
        // and the rest follows as ordinary text.
        if ((!numbered && !plain) || index >= args.size()) {
            out += text[i];
            continue;
        }
        out += args[index];
        // Only a plain "%s" moves on to the next argument: "%2$s %s" with a and b gives "b a".
        // Inserted text is not searched for placeholders.
        if (plain) ++next;
        i = numbered ? at + 1 : at;
    }
    return out;
}

}  // namespace platform
