#include "converter/core/words.h"

namespace converter {

namespace {

bool Blank(char c)
{
    return c == ' ' || c == '\t';
}

std::string Join(const std::vector<std::string>& words, std::size_t from, std::size_t to)
{
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) out += ' ';
        out += words[i];
    }
    return out;
}

std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (!Blank(c)) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// A last word that asks to play: "/p", or "/p:OFFSET" to play from byte
// OFFSET of the text.
struct PlayWord {
    std::optional<std::string> from;
};

std::optional<PlayWord> ReadPlayWord(const std::string& word)
{
    if (word == "/p") return PlayWord{};
    if (word.starts_with("/p:")) return PlayWord{word.substr(3)};
    return std::nullopt;
}

// One way to read the words: the text's path and the words after it.
struct Reading {
    std::string path;
    std::vector<std::string> after;
};

// The reading whose path names a file, the shortest first; the paths of any
// others that do too are kept, since the words are then no answer.
Request Choose(const std::vector<Reading>& readings, const std::optional<PlayWord>& play,
               const std::function<bool(const std::string&)>& fileExists)
{
    const Reading* chosen = nullptr;
    Request r;
    for (const auto& reading : readings) {
        if (!fileExists(reading.path)) continue;
        if (chosen)
            r.alsoNamed.push_back(reading.path);
        else
            chosen = &reading;
    }
    if (!chosen) chosen = &readings.front();
    r.textPath = chosen->path;
    r.after = chosen->after;
    r.play = play.has_value();
    if (play) r.from = play->from;
    if (!r.after.empty()) r.title = r.after.front();
    if (r.after.size() > 1) r.author = Join(r.after, 1, r.after.size());
    return r;
}

}  // namespace

std::optional<Request> ParseWords(const std::vector<std::string>& words,
                                  const std::function<bool(const std::string&)>& fileExists)
{
    std::size_t end = words.size();
    std::optional<PlayWord> play;
    if (end > 1) play = ReadPlayWord(words[end - 1]);
    if (play) --end;
    if (end == 0) return std::nullopt;
    std::vector<Reading> readings;
    for (std::size_t n = 1; n <= end; ++n)
        readings.push_back({Join(words, 0, n), std::vector<std::string>(words.begin() + n, words.begin() + end)});
    return Choose(readings, play, fileExists);
}

std::optional<Request> ParseWordText(const std::string& text,
                                     const std::function<bool(const std::string&)>& fileExists)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && Blank(text[begin])) ++begin;
    while (end > begin && Blank(text[end - 1])) --end;
    // A last word "/p" (or "/p:OFFSET"), after a blank, asks to play.
    std::size_t last = end;
    while (last > begin && !Blank(text[last - 1])) --last;
    std::optional<PlayWord> play;
    if (last > begin) play = ReadPlayWord(text.substr(last, end - last));
    if (play) {
        end = last;
        while (end > begin && Blank(text[end - 1])) --end;
    }
    if (begin == end) return std::nullopt;
    const std::string line = text.substr(begin, end - begin);
    std::vector<Reading> readings;
    for (std::size_t at = 1; at <= line.size(); ++at) {
        if (at < line.size() && !(Blank(line[at]) && !Blank(line[at - 1]))) continue;
        readings.push_back({line.substr(0, at), Split(line.substr(at))});
    }
    return Choose(readings, play, fileExists);
}

}  // namespace converter
