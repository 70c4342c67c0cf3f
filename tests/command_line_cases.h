// How a Windows program finds its words in its one command line, shared by
// the unit tests and by the Windows build's converter test program.  The
// Japanese words are Shift-JIS, as the editor passes them on Windows.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace commandlinecases {

inline constexpr const char* kProgram = "C:\\Program Files\\pelmo\\pelmo.exe";

struct Case {
    const char* line;
    std::optional<std::vector<std::string>> words;  // empty: quoted, read by the runtime
};

inline const Case kCases[] = {
    // The editor's play line: the program's path and the text's path hold
    // blanks, nothing is quoted.
    {"C:\\Program Files\\pelmo\\pelmo.exe C:\\Program Files\\pelmo\\pelmo.txt \x83\x5E\x83\x43\x83\x67\x83\x8B "
     "\x8D\xEC\x8E\xD2 /p",
     std::vector<std::string>{"C:\\Program", "Files\\pelmo\\pelmo.txt", "\x83\x5E\x83\x43\x83\x67\x83\x8B",
                              "\x8D\xEC\x8E\xD2", "/p"}},
    // The path compared without regard to the case of A to Z.
    {"c:\\program files\\PELMO\\pelmo.exe a.txt", std::vector<std::string>{"a.txt"}},
    // Typed at a prompt: a quoted program, or a name found on the search path.
    {"\"C:\\Program Files\\pelmo\\pelmo.exe\" a.txt T", std::vector<std::string>{"a.txt", "T"}},
    {"  pelmo.exe\ta.txt  T   A ", std::vector<std::string>{"a.txt", "T", "A"}},
    {"pelmo", std::vector<std::string>{}},
    {"", std::vector<std::string>{}},
    // Not the program's path when more follows without a blank.
    {"C:\\Program Files\\pelmo\\pelmo.exeX a.txt", std::vector<std::string>{"Files\\pelmo\\pelmo.exeX", "a.txt"}},
    // Quoted words are the runtime's to read.
    {"pelmo.exe \"C:\\My Songs\\a.txt\" -t T", std::nullopt},
};

}  // namespace commandlinecases
