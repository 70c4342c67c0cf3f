/*
 * Takes a command line apart without applying any quoting rules. UnquotedArgumentText cuts off the
 * program at the front and gives nullopt if a double quote remains in what follows.
 * UnquotedArguments hands that remainder to SplitUnquoted, which breaks it at runs of spaces and
 * tabs, so no empty word comes out.
 */
#include "platform/process.h"

namespace platform {

std::vector<std::string> SplitUnquoted(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

std::optional<std::string> UnquotedArgumentText(const std::string& line, const std::string& programPath)
{
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t at = 0;
    while (at < line.size() && blank(line[at])) ++at;
    // A program path may itself hold spaces, so it is matched whole, ignoring ASCII case, and must
    // end at a blank or the line's end. With the path C:\My App\a.exe, the line "C:\My App\a.exe
    // x" leaves " x"; stopping at the first blank would leave " App\a.exe x".
    auto startsWithProgram = [&] {
        if (programPath.empty() || line.size() - at < programPath.size()) return false;
        for (std::size_t i = 0; i < programPath.size(); ++i) {
            char a = line[at + i], b = programPath[i];
            if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
            if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
            if (a != b) return false;
        }
        const std::size_t end = at + programPath.size();
        return end == line.size() || blank(line[end]);
    };
    if (line.compare(at, 1, "\"") == 0) {
        const std::size_t close = line.find('"', at + 1);
        // An opening quote that is never closed makes the whole line the program, leaving empty
        // text.
        at = close == std::string::npos ? line.size() : close + 1;
    } else if (startsWithProgram()) {
        at += programPath.size();
    } else {
        while (at < line.size() && !blank(line[at])) ++at;
    }
    std::string rest = line.substr(at);
    if (rest.find('"') != std::string::npos) return std::nullopt;
    return rest;
}

std::optional<std::vector<std::string>> UnquotedArguments(const std::string& line, const std::string& programPath)
{
    const auto rest = UnquotedArgumentText(line, programPath);
    if (!rest) return std::nullopt;
    return SplitUnquoted(*rest);
}

}  // namespace platform
