#include "platform/paths.h"

#include <atomic>

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform::path {

namespace {

std::string_view FolderDelimiters(Rules rules)
{
    return rules == Rules::Windows ? std::string_view("\\:") : std::string_view("/");
}

}  // namespace

char Separator(Rules rules)
{
    return rules == Rules::Windows ? '\\' : '/';
}

bool IsSjisLeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

namespace {

std::atomic<unsigned> pathCodePage{0};

}  // namespace

void UsePathCodePage(unsigned codePage)
{
    pathCodePage = codePage;
}

bool IsPathLeadByte(unsigned char b)
{
    const unsigned codePage = pathCodePage;
#ifdef _WIN32
    return IsDBCSLeadByteEx(codePage ? codePage : CP_ACP, b) != FALSE;
#else
    switch (codePage) {
    case 0:
    case 932: return IsSjisLeadByte(b);
    case 936:
    case 949:
    case 950: return b >= 0x81 && b <= 0xFE;
    default: return false;
    }
#endif
}

namespace {

// Index of the last delimiter of p, and of the delimiter right before it
// (npos when the byte before is none).
struct Delimiters {
    std::size_t last = std::string_view::npos;
    bool previousIsDelimiter = false;
};

Delimiters FindDelimiters(std::string_view p, std::string_view delimiters, Rules rules)
{
    Delimiters d;
    std::size_t previous = std::string_view::npos;
    for (std::size_t i = 0; i < p.size(); ++i) {
        auto b = static_cast<unsigned char>(p[i]);
        if (rules == Rules::Windows && IsPathLeadByte(b)) {
            ++i;  // the trail byte is never a delimiter
            continue;
        }
        if (delimiters.find(static_cast<char>(b)) != std::string_view::npos) {
            d.last = i;
            d.previousIsDelimiter = previous != std::string_view::npos && previous + 1 == i;
            previous = i;
        }
    }
    return d;
}

}  // namespace

std::size_t LastDelimiter(std::string_view p, std::string_view delimiters, Rules rules)
{
    return FindDelimiters(p, delimiters, rules).last;
}

std::string ExtractFileExt(std::string_view p, Rules rules)
{
    std::string delims(FolderDelimiters(rules));
    delims += '.';
    std::size_t i = LastDelimiter(p, delims, rules);
    if (i == std::string_view::npos || p[i] != '.') return {};
    return std::string(p.substr(i));
}

std::string ChangeFileExt(std::string_view p, std::string_view ext, Rules rules)
{
    std::size_t cut = p.size() - ExtractFileExt(p, rules).size();
    std::string out(p.substr(0, cut));
    out += ext;
    return out;
}

std::string FileNameOf(std::string_view p, Rules rules)
{
    const std::size_t i = LastDelimiter(p, FolderDelimiters(rules), rules);
    return std::string(i == std::string_view::npos ? p : p.substr(i + 1));
}

std::string FolderOf(std::string_view p, Rules rules)
{
    const Delimiters d = FindDelimiters(p, FolderDelimiters(rules), rules);
    const std::size_t i = d.last;
    if (i == std::string_view::npos) return {};
    // A root keeps its separator: one at the start, or right after ":" or
    // another separator.
    bool keep = p[i] != Separator(rules) || i == 0 || d.previousIsDelimiter;
    return std::string(p.substr(0, keep ? i + 1 : i));
}

std::string FolderWithSeparator(std::string_view p, Rules rules)
{
    std::string folder = FolderOf(p, rules);
    if (folder.empty() && rules == Rules::Posix) return folder;
    folder += Separator(rules);
    return folder;
}

std::string LowerAZ(std::string_view p)
{
    std::string out(p);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string FoldCase(std::string_view p, Rules rules)
{
    std::string out(p);
    if (rules == Rules::Posix) return out;
    for (std::size_t i = 0; i < out.size(); ++i) {
        char& c = out[i];
        if (IsPathLeadByte(static_cast<unsigned char>(c)))
            ++i;  // the second byte belongs to the character
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool SameName(std::string_view a, std::string_view b, Rules rules)
{
    return FoldCase(a, rules) == FoldCase(b, rules);
}

namespace {

// Whether the folder of p tells names apart by case: asked of the system
// with the text's own name in another case, which names the same file
// unless the folder tells case.  Without a file or a letter to ask with,
// the folder is taken as the system's default.
bool FolderTellsCase([[maybe_unused]] std::string_view p, Rules rules)
{
    if (rules != Rules::Windows || rules != kHostRules) return rules == Rules::Posix;
#ifdef _WIN32
    const std::string asWritten(p);
    std::string otherCase = asWritten;
    const std::size_t nameAt = asWritten.size() - FileNameOf(asWritten, rules).size();
    bool changed = false;
    for (std::size_t i = nameAt; i < otherCase.size(); ++i) {
        char& c = otherCase[i];
        if (IsPathLeadByte(static_cast<unsigned char>(c))) {
            ++i;
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            c = static_cast<char>(c ^ 0x20);
            changed = true;
        }
    }
    if (!changed || GetFileAttributesA(asWritten.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
    return GetFileAttributesA(otherCase.c_str()) == INVALID_FILE_ATTRIBUTES;
#else
    return false;
#endif
}

}  // namespace

std::string FoldFileName(std::string_view p, Rules rules)
{
    if (FolderTellsCase(p, rules)) return std::string(p);
    const std::size_t nameAt = p.size() - FileNameOf(p, rules).size();
    return std::string(p.substr(0, nameAt)) + FoldCase(p.substr(nameAt), rules);
}

}  // namespace platform::path
