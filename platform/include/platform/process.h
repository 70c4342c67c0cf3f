// Starting other programs: shown normally, not waited for, result unchecked.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Splits an unquoted command line into words at runs of blanks and tabs, as a
// Windows program splits its command line when nothing is quoted.
std::vector<std::string> SplitUnquoted(const std::string& line);

// The words after the program's own name on a Windows command line, which
// comes as one text.  The program comes first: in quotation marks, or as its
// full path programPath (which may hold blanks, since a starter may pass it
// unquoted; compared without regard to the case of A to Z), or else as the
// first word.  The rest is split at blanks and tabs as it stands; when it
// holds a quotation mark there is no result here and the runtime's reading
// of quoted words applies instead.
std::optional<std::vector<std::string>> UnquotedArguments(const std::string& line, const std::string& programPath);

// The text after the program's name on such a command line as it stands,
// its blanks kept; none when it holds a quotation mark.
std::optional<std::string> UnquotedArgumentText(const std::string& line, const std::string& programPath);

// The program's arguments, its own name left out: argv on POSIX systems; on
// Windows the words of UnquotedArguments for the program's command line and
// file, or argv when that line holds quoted words.
std::vector<std::string> ProgramArguments(int argc, char** argv);
// On Windows the running program's UnquotedArgumentText, which keeps the
// blanks between its words; none elsewhere, where the system hands over the
// words themselves, and none when the line holds quoted words.
std::optional<std::string> ProgramArgumentText();

// The program's own file, by its full path; empty when the system cannot
// tell it.
std::string ProgramFile();

// Starts program with the given words as its arguments, directly (no shell).
// A program name without "/" is looked up on the search path.  The started
// program lives on its own.  Raises EInOutError ("cannot start", naming the
// program) when it cannot be started.
void StartProgram(const std::string& program, const std::vector<std::string>& args);
// The same, telling ended how it went, on a thread of its own once the
// program has ended (at once when it could not be started): started false
// when it could not be started, else its exit status (128 + the signal that
// ended it).
void StartProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::function<void(bool started, int exitStatus)>& ended);

#ifdef _WIN32
// Starts a program with a whole command line, shown normally (SW_SHOW), as a
// new process that is not waited for; raises EInOutError ("cannot start",
// naming the program) when it cannot be started.  The program file is given
// by its full path, so the command line is never split at blanks to find it;
// with program empty the system finds the program named by the line's first
// word on its usual search path.
void StartCommandLine(const std::string& program, const std::string& commandLine);
#endif

// Shows a file in the desktop's viewer for its kind (a text file in the text
// viewer), started as StartProgram starts programs.
void OpenWithViewer(const std::string& path);
// The same, telling ended how the viewer's start went, as StartProgram does.
void OpenWithViewer(const std::string& path, const std::function<void(bool started, int exitStatus)>& ended);

}  // namespace platform
