// How the converter reads its command line.  The editor passes its words
// unquoted: the text file's path (which may itself hold blanks), the title,
// the author and, for playing, "/p" as the last word.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace converter {

struct Request {
    std::string textPath;
    std::string title;
    std::string author;
    bool play = false;
};

// The text path is the shortest run of leading words that, joined with single
// blanks, names an existing file; a last word "/p" asks to play; of the words
// left the first is the title and the rest, joined with blanks, the author.
// Without any such run the first word is taken as the path (so the error
// names it).  Empty when there are no words.
std::optional<Request> ParseWords(const std::vector<std::string>& words,
                                  const std::function<bool(const std::string&)>& fileExists);

}  // namespace converter
