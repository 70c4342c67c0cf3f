/*
 * Turns messages into text lines and back, and rebuilds messages from a byte stream that may be
 * cut anywhere. LineReader::Add gathers bytes up to a line feed and hands the line to Parse, which
 * splits it into words and builds its result through Notes, Ended, Caret or PlayFrom. A line with
 * one malformed word gives no message at all, and reading goes on with the next line. Only
 * LineReader keeps state between calls.
 */
#include "formats/player_link.h"

#include <algorithm>
#include <charconv>

namespace formats::link {

namespace {

// A decimal number that is the whole of text.
std::optional<std::size_t> Number(std::string_view text)
{
    std::size_t n = 0;
    // At most twelve digits; from_chars itself takes no blank or sign.
    if (text.empty() || text.size() > 12) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    // Without the end test "12x" would pass as 12.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return n;
}

// "12-14" or "none"; nothing at all for anything else.
std::optional<std::optional<ByteRange>> Range(std::string_view word)
{
    // The outer optional says whether the word is valid, the inner whether a note sounds.
    if (word == "none") return std::optional<ByteRange>{};
    const std::size_t dash = word.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const auto begin = Number(word.substr(0, dash)), end = Number(word.substr(dash + 1));
    // "12-12" passes; "1-2-3" fails, as "2-3" after the first dash is no number.
    if (!begin || !end || *end < *begin) return std::nullopt;
    return std::optional<ByteRange>{ByteRange{*begin, *end}};
}

std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    // With <= an empty line still gives one empty word, so Parse may read w[0] unchecked. A
    // trailing blank gives one too: "caret 12 " has three words and is refused.
    while (at <= line.size()) {
        const std::size_t blank = std::min(line.find(' ', at), line.size());
        words.push_back(line.substr(at, blank - at));
        at = blank + 1;
    }
    return words;
}

}  // namespace

Message Notes(std::vector<std::optional<ByteRange>> notes)
{
    Message m;
    m.kind = Message::Kind::Notes;
    m.notes = std::move(notes);
    return m;
}

Message Ended()
{
    // Relies on Ended being the default kind.
    return Message{};
}

Message Caret(std::size_t offset)
{
    Message m;
    m.kind = Message::Kind::Caret;
    m.offset = offset;
    return m;
}

Message PlayFrom(std::size_t offset)
{
    Message m;
    m.kind = Message::Kind::PlayFrom;
    m.offset = offset;
    return m;
}

std::string Format(const Message& m)
{
    switch (m.kind) {
    case Message::Kind::Notes: {
        std::string line = "notes";
        for (const auto& note : m.notes) {
            line += ' ';
            if (!note) {
                line.append("none");
                continue;
            }
            line.append(std::to_string(note->begin)).append(1, '-').append(std::to_string(note->end));
        }
        line += '\n';
        return line;
    }
    case Message::Kind::Ended: return "ended\n";
    case Message::Kind::Caret: return "caret " + std::to_string(m.offset) + "\n";
    case Message::Kind::PlayFrom: return "play from " + std::to_string(m.offset) + "\n";
    }
    return {};
}

std::optional<Message> Parse(std::string_view line)
{
    // The reader cuts at the line feed only, so a CR LF ending leaves its carriage return here.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> w = Words(line);
    if (w.size() == 1 && w[0] == "ended") return Ended();
    if (w.size() == 2 && w[0] == "caret") {
        if (auto n = Number(w[1])) return Caret(*n);
    }
    if (w.size() == 3 && w[0] == "play" && w[1] == "from") {
        if (auto n = Number(w[2])) return PlayFrom(*n);
    }
    if (w[0] == "notes" && (w.size() == 2 || w.size() == 3)) {
        std::vector<std::optional<ByteRange>> notes;
        for (std::size_t i = 1; i < w.size(); ++i) {
            auto range = Range(w[i]);
            if (!range) return std::nullopt;
            notes.push_back(*range);
        }
        return Notes(std::move(notes));
    }
    return std::nullopt;
}

std::vector<Message> LineReader::Add(std::string_view bytes)
{
    std::vector<Message> messages;
    for (char c : bytes) {
        if (c == '\n') {
            if (!dropping_)
                if (auto m = Parse(partial_)) messages.push_back(std::move(*m));
            partial_.clear();
            dropping_ = false;
        } else if (!dropping_) {
            partial_ += c;
            // A line of 200 bytes is kept; the 201st discards it, and dropping_ swallows the rest,
            // across calls too, so its tail is never parsed as a message.
            if (partial_.size() > kLongestLine) {
                partial_.clear();
                dropping_ = true;
            }
        }
    }
    return messages;
}

}  // namespace formats::link
