// The words with which the editor starts the converter, and the command
// lines made of them (Windows) along with the help viewer's.  Pieces are
// joined as they stand: nothing is quoted or escaped.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace editor {

#ifdef _WIN32
inline constexpr const char* kConverterFile = "pelmo.exe";
#else
inline constexpr const char* kConverterFile = "pelmo";
#endif

// The converter's words for playing the working text: workFolder +
// "pelmo.txt", title, author, "/p".  Each is one word of the system's
// argument list, blanks and all.
std::vector<std::string> PlayArguments(const std::string& workFolder, const std::string& title,
                                       const std::string& author);
// The same, playing from byte offset of the text: the last word "/p:" + offset.
std::vector<std::string> PlayFromArguments(const std::string& workFolder, const std::string& title,
                                           const std::string& author, std::size_t offset);
// The converter's words for a short tone: "--tone=" + tone (its MML).
std::vector<std::string> ToneArguments(const std::string& tone);
// The converter's words for save and make: the saved path, title, author.
std::vector<std::string> SaveAndMakeArguments(const std::string& savedPath, const std::string& title,
                                              const std::string& author);

// The command lines of Windows, the words joined with single blanks after
// the converter's path.  Play: folder + converter + " " + folder +
// "pelmo.txt" + " " + title + " " + author + " /p".
std::string PlayCommandLine(const std::string& programFolder, const std::string& title, const std::string& author);
// The same with the working text in workFolder.
std::string PlayCommandLine(const std::string& programFolder, const std::string& workFolder, const std::string& title,
                            const std::string& author);
// Play the working text from byte offset of it: the play line with the last
// word "/p:" + offset.
std::string PlayFromCommandLine(const std::string& programFolder, const std::string& workFolder,
                                const std::string& title, const std::string& author, std::size_t offset);
// Sound a short tone: folder + converter + " --tone=" + tone (its MML).
std::string ToneCommandLine(const std::string& programFolder, const std::string& tone);
// Save and make: folder + converter + " " + saved path + " " + title + " " + author.
std::string SaveAndMakeCommandLine(const std::string& programFolder, const std::string& savedPath,
                                   const std::string& title, const std::string& author);
// Help on Windows: "notepad.exe " + folder + "readme.txt"; the viewer is found
// by the system's search for programs.
std::string HelpCommandLine(const std::string& programFolder);

}  // namespace editor
