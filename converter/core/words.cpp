#include "words.h"

namespace converter {

namespace {

std::string Join(const std::vector<std::string>& words, std::size_t from, std::size_t to)
{
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) out += ' ';
        out += words[i];
    }
    return out;
}

}  // namespace

std::optional<Request> ParseWords(const std::vector<std::string>& words,
                                  const std::function<bool(const std::string&)>& fileExists)
{
    std::size_t end = words.size();
    Request r;
    if (end > 1 && words[end - 1] == "/p") {
        r.play = true;
        --end;
    }
    if (end == 0) return std::nullopt;
    std::size_t pathWords = 1;
    for (std::size_t n = 1; n <= end; ++n) {
        if (fileExists(Join(words, 0, n))) {
            pathWords = n;
            break;
        }
    }
    r.textPath = Join(words, 0, pathWords);
    if (pathWords < end) r.title = words[pathWords];
    if (pathWords + 1 < end) r.author = Join(words, pathWords + 1, end);
    return r;
}

}  // namespace converter
