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
    std::optional<std::string> from;     // the OFFSET of a last word "/p:OFFSET"
    std::vector<std::string> after;      // the words after the text's path, "/p" aside
    std::vector<std::string> alsoNamed;  // other files the words name when read another way
};

// The text path is the run of leading words that, joined with single
// blanks, names an existing file; a last word "/p" asks to play ("/p:OFFSET"
// from byte OFFSET of the text); of the
// words left the first is the title and the rest, joined with blanks, the
// author.  Without any such run the first word is taken as the path (so the
// error names it).  When several runs name files, the shortest is given and
// alsoNamed holds the others: such words are no answer.  Empty when there are
// no words.
std::optional<Request> ParseWords(const std::vector<std::string>& words,
                                  const std::function<bool(const std::string&)>& fileExists);

// The same for the text after the program's name on a Windows command line,
// which keeps the blanks of a path as they stand: the path is a leading part
// of the text that ends before a blank (or at its end), and the words after
// it are split at blanks and tabs.
std::optional<Request> ParseWordText(const std::string& text,
                                     const std::function<bool(const std::string&)>& fileExists);

}  // namespace converter
