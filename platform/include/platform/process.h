// Starting other programs: shown normally, not waited for, result unchecked.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Splits an unquoted command line into words at runs of blanks and tabs, as a
// Windows program splits its command line when nothing is quoted.
std::vector<std::string> SplitUnquoted(const std::string& line);

// Starts program with the given words as its arguments, directly (no shell).
// A program name without "/" is looked up on the search path.  The started
// program lives on its own; a failed start is not reported.
void StartProgram(const std::string& program, const std::vector<std::string>& args);

// Shows a file in the desktop's viewer for its kind (a text file in the text
// viewer), started as StartProgram starts programs.
void OpenWithViewer(const std::string& path);

}  // namespace platform
