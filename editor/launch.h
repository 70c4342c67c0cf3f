// The command lines with which the editor starts the converter and the help
// viewer.  Pieces are joined as they stand: nothing is quoted or escaped.
#pragma once

#include <cstddef>
#include <string>

namespace editor {

#ifdef _WIN32
inline constexpr const char* kConverterFile = "pelmo.exe";
#else
inline constexpr const char* kConverterFile = "pelmo";
#endif

// Play the working text: folder + converter + " " + folder + "pelmo.txt"
// + " " + title + " " + author + " /p".
std::string PlayCommandLine(const std::string& programFolder, const std::string& title, const std::string& author);
// The same with the working text in workFolder: folder + converter + " " +
// workFolder + "pelmo.txt" + " " + title + " " + author + " /p".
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
