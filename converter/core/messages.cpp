/*
 * Keeps a message as an untranslated text with its arguments and turns it into words only when
 * Said or Japanese asks, so that one message can be told in both languages. Both go through
 * Render, which tries ready UTF-8 words, the system's words, plain words and catalogue texts in
 * that order. The functions further down build messages from the platform layer's errors and
 * reasons, FailureOf joining an action's text, the path and the words of ReasonOf.
 */
#include "converter/core/messages.h"

#include "platform/codepage.h"

namespace converter {

Message Message::Utf8(std::string words)
{
    Message m(std::move(words));
    m.utf8_ = true;
    return m;
}

Message Message::Of(const char* msgid, std::vector<Message> args)
{
    // Only the pointer to msgid is kept, so the text must outlive the message, as a literal does.
    Message m;
    m.msgid_ = msgid;
    m.args_ = std::move(args);
    return m;
}

Message Message::Counted(const char* singular, const char* plural, unsigned long n, std::vector<Message> args)
{
    Message m = Of(singular, std::move(args));
    m.plural_ = plural;
    // The count only chooses between the two texts; a number that is to be read must also stand
    // among args.
    m.count_ = n;
    return m;
}

Message Message::System(std::string words, const char* kindMsgid)
{
    Message m(std::move(words));
    m.msgid_ = kindMsgid;
    m.system_ = true;
    return m;
}

std::string Message::Said() const
{
    return Render(false);
}

std::string Message::Japanese() const
{
    return Render(true);
}

std::string Message::Render(bool japanese) const
{
    namespace cp = platform::codepage;
    if (utf8_) return japanese ? words_ : cp::Utf8ToSystem(words_);
    if (system_) {
        // Without a kind's text even the windows get the system's words, only converted to UTF-8.
        if (!japanese || !msgid_) return japanese ? cp::SystemToUtf8(words_) : words_;
        return catalogue::JapaneseText(msgid_);
    }
    if (!msgid_) return japanese ? cp::SystemToUtf8(words_) : words_;
    const char* text = plural_ ? (japanese ? catalogue::JapanesePlural(msgid_, plural_, count_)
                                           : catalogue::UserPlural(msgid_, plural_, count_))
                               : (japanese ? catalogue::JapaneseText(msgid_) : catalogue::UserText(msgid_));
    std::vector<std::string> args;
    args.reserve(args_.size());
    // Arguments are messages themselves, so a reason nested in a failure comes out in the same
    // language and encoding as the text around it.
    for (const Message& a : args_) args.push_back(a.Render(japanese));
    // The catalogue is UTF-8; the terminal takes the system's text, as the
    // words put in already are.
    return FillIn(japanese ? std::string(text) : cp::Utf8ToSystem(text), args);
}

namespace {

const char* KindMessage(platform::ErrorKind kind)
{
    using platform::ErrorKind;
    switch (kind) {
    case ErrorKind::NotFound: return N_("No such file or folder");
    case ErrorKind::AccessDenied: return N_("Access denied");
    case ErrorKind::DiskFull: return N_("No space left on the disk");
    case ErrorKind::NameTaken: return N_("Another file holds the name");
    case ErrorKind::ShortRead: return N_("Unexpected end of file");
    case ErrorKind::Other: break;
    }
    // Null means that the kind has no text of its own, and leaves the choice of words to the
    // caller.
    return nullptr;
}

// The files' actions as the system layer names them, each with the message
// it makes.
const char* ActionMessage(const std::string& action)
{
    static const struct {
        const char* action;
        const char* message;
    } kActions[] = {
        {"cannot open", N_("cannot open \"%s\": %s")},
        {"cannot create", N_("cannot create \"%s\": %s")},
        {"cannot write", N_("cannot write \"%s\": %s")},
        {"cannot read", N_("cannot read \"%s\": %s")},
        {"cannot replace", N_("cannot replace \"%s\": %s")},
        {"cannot close", N_("cannot close \"%s\": %s")},
        {"cannot seek in", N_("cannot seek in \"%s\": %s")},
        {"cannot lock", N_("cannot lock \"%s\": %s")},
        {"cannot measure", N_("cannot measure \"%s\": %s")},
        {"cannot create the folder", N_("cannot create the folder \"%s\": %s")},
        {"cannot lock the folder", N_("cannot lock the folder \"%s\": %s")},
        {"cannot follow the link", N_("cannot follow the link \"%s\": %s")},
        {"cannot read past the end of", N_("cannot read past the end of \"%s\": %s")},
        {"too large to open", N_("too large to open \"%s\": %s")},
        {"not a private folder", N_("not a private folder \"%s\": %s")},
        {"cannot ask the holder of", N_("cannot ask the holder of \"%s\": %s")},
        {"cannot find", N_("cannot find \"%s\": %s")},
        {"cannot make", N_("cannot make \"%s\": %s")},
        {"cannot start", N_("cannot start \"%s\": %s")},
    };
    // The whole string must match: "cannot lock the folder" does not stop at the row for "cannot
    // lock".
    for (const auto& a : kActions)
        if (action == a.action) return a.message;
    return nullptr;
}

}  // namespace

Message ReasonOf(const platform::EInOutError& e)
{
    // Without the system's code the words are the program's own.
    if (e.ErrorCode() == 0) {
        // There are no system words to pass on here, so a kind without a text gets the general
        // one.
        const char* kind = KindMessage(e.Kind());
        return Tr(kind ? kind : N_("Input/output error"));
    }
    return ReasonOf(e.Kind(), e.Reason());
}

Message ReasonOf(platform::ErrorKind kind, std::string words)
{
    return Message::System(std::move(words), KindMessage(kind));
}

Message MessageOf(const platform::Reason& reason)
{
    if (!reason.TextOf()) return Message(reason.Plain());
    std::vector<Message> words;
    words.reserve(reason.Words().size());
    // Each nested reason is converted in turn, so that the inner ones are translated too and not
    // only the outermost.
    for (const platform::Reason& w : reason.Words()) words.push_back(MessageOf(w));
    if (reason.PluralOf()) return Message::Counted(reason.TextOf(), reason.PluralOf(), reason.Count(), std::move(words));
    return Message::Of(reason.TextOf(), std::move(words));
}

Message FailureOf(const platform::EInOutError& e)
{
    // Every text in the table takes exactly these two arguments in this order: "cannot open" with
    // the path a.txt gives cannot open "a.txt": and then the reason.
    if (const char* message = ActionMessage(e.Action())) return Tr(message, {e.Path(), ReasonOf(e)});
    // An action of its own: the error's text as it stands.
    return Message::System(e.what(), nullptr);
}

}  // namespace converter
