// Path rules.  Two rule sets: Windows ("\" and ":" are delimiters, found with
// the awareness of the system's code page, so that the second byte of a
// double-byte character never counts) and POSIX ("/" only).  The host build uses its own set; both are
// available everywhere so that both can be tested.
#pragma once

#include <string>
#include <string_view>

namespace platform::path {

enum class Rules { Posix, Windows };

#ifdef _WIN32
inline constexpr Rules kHostRules = Rules::Windows;
#else
inline constexpr Rules kHostRules = Rules::Posix;
#endif

// The delimiter that joins a folder and a name.
char Separator(Rules rules = kHostRules);

// True when byte b opens a double-byte character of Shift-JIS (code page 932).
bool IsSjisLeadByte(unsigned char b);

// The code page whose double-byte characters the Windows rules keep whole:
// 0, the default, is the system's ANSI code page on Windows (as the system's
// IsDBCSLeadByteEx tells its lead bytes) and Shift-JIS elsewhere.  Another
// code page is chosen for tests; elsewhere than on Windows 932, 936, 949 and
// 950 are known, every other one has single bytes only.
void UsePathCodePage(unsigned codePage);
// True when byte b opens a double-byte character of that code page.
bool IsPathLeadByte(unsigned char b);

// Index of the last byte of p that is one of the delimiters (and not the
// second byte of a double-byte character under the Windows rules), or npos.
std::size_t LastDelimiter(std::string_view p, std::string_view delimiters, Rules rules = kHostRules);

// The part from the last "." to the end, when that "." follows the last
// folder delimiter; else empty.
std::string ExtractFileExt(std::string_view p, Rules rules = kHostRules);
// Replaces the extension, or appends ext when there is none.
std::string ChangeFileExt(std::string_view p, std::string_view ext, Rules rules = kHostRules);

// The folder of p: up to its last delimiter, which is dropped when it is a
// folder separator that is neither the first byte nor right after ":" or
// another separator (so a root keeps its separator).  Empty for a bare name.
std::string FolderOf(std::string_view p, Rules rules = kHostRules);

// The file's own name: the part after the last folder delimiter.
std::string FileNameOf(std::string_view p, Rules rules = kHostRules);

// The folder of p with one separator appended, ready for a file name.  Under
// the Windows rules a bare name gives a lone "\"; under the POSIX rules a bare
// name lies in the current folder and gives an empty string.
std::string FolderWithSeparator(std::string_view p, Rules rules = kHostRules);

// Changes only the bytes "A" to "Z".
std::string LowerAZ(std::string_view p);

// A name as the system compares names, and as the files made from a text are
// named: under the Windows rules the single-byte letters "A" to "Z" lower-cased,
// never a byte inside a double-byte character; under the POSIX rules, where
// names are case-sensitive, the name as written.
std::string FoldCase(std::string_view p, Rules rules = kHostRules);

// True when a and b name one file by the rules' comparison of names (FoldCase).
bool SameName(std::string_view a, std::string_view b, Rules rules = kHostRules);

// The name that files made from the file p (a text) are named after: its
// folders as written, which name folders that exist and may differ from
// others only in case, and its own name folded (FoldCase) unless its folder
// tells names apart by case (on Windows, a folder with case sensitivity on,
// found by asking for p in another case; asked of the system only under the
// host's rules), where it stays as written.
std::string FoldFileName(std::string_view p, Rules rules = kHostRules);

}  // namespace platform::path
