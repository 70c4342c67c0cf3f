// The window's texts as the system's wide (UTF-16) calls take them.  The
// program's own texts are Shift-JIS bytes (its sources are built for code
// page 932), and are converted by that code page whatever the system's; a
// path is in the system's ANSI code page, as the rest of the program opens
// files by it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace wide {

// A text of the program (Shift-JIS) as UTF-16.
std::wstring FromProgram(std::string_view text);
// A text the user typed, as the program's texts are: Shift-JIS, "?" for a
// character it cannot hold.
std::string ToProgram(std::wstring_view text);

// A path of the system's code page as UTF-16.
std::wstring FromPath(std::string_view path);
// A path from the system's wide calls (a dialog, a drop, the command line)
// as the program opens files: in the system's ANSI code page; none when
// the code page cannot hold it.  Such a name is refused, never replaced by
// the file's short name, which would name the files made from the text.
std::optional<std::string> ToPath(const std::wstring& path);
// The reason a path that ToPath cannot give is refused, for the error box.
std::string UnheldPathMessage(const std::wstring& path);

// The text of a window or control.
std::wstring TextOf(HWND window);

}  // namespace wide
