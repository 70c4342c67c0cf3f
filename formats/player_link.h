// The lines a player sends to the editor that started it, one message a
// line, in ASCII:
//
//   "notes 12-14 none"  the sounding note of each voice, as the byte range of
//                       its letter (with its accidental) in the text played,
//                       or "none" in a rest
//   "ended"             playing has ended or stopped
//   "caret 12"          the user chose the note whose letter is at byte 12
//   "play from 12"      the user asks to play from the note at byte 12
//
// Free of any window system; the player and the editor both speak it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace formats::link {

// A note's bytes in the text: from begin up to (not including) end.
struct ByteRange {
    std::size_t begin = 0, end = 0;
    bool operator==(const ByteRange&) const = default;
};

struct Message {
    enum class Kind { Notes, Ended, Caret, PlayFrom };
    Kind kind = Kind::Ended;
    // Notes: one for each voice, none in a rest.
    std::vector<std::optional<ByteRange>> notes;
    // Caret and PlayFrom: the byte.
    std::size_t offset = 0;

    bool operator==(const Message&) const = default;
};

Message Notes(std::vector<std::optional<ByteRange>> notes);
Message Ended();
Message Caret(std::size_t offset);
Message PlayFrom(std::size_t offset);

// The message's line, with its line feed.
std::string Format(const Message& message);
// The message of a line (without its line feed); none for a line that is
// no message: unknown words, numbers out of range, a range that ends before
// it begins, more than two voices.
std::optional<Message> Parse(std::string_view line);

// Cuts what comes through the channel into lines.  A line longer than
// kLongestLine is no message: it is dropped whole.
class LineReader {
public:
    static constexpr std::size_t kLongestLine = 200;
    // The messages of the whole lines the bytes complete, in order.
    std::vector<Message> Add(std::string_view bytes);

private:
    std::string partial_;
    bool dropping_ = false;  // inside a line too long to keep
};

}  // namespace formats::link
