/*
 * Builds each command line by plain joining, so a folder must arrive with its trailing separator:
 * "/opt/p/" gives "/opt/p/pelmo", while "/opt/p" would give "/opt/ppelmo".
 */
#include "launch.h"

namespace editor {

std::string PlayCommandLine(const std::string& programFolder, const std::string& title, const std::string& author)
{
    // The program folder doubles as the working folder.
    return PlayCommandLine(programFolder, programFolder, title, author);
}

std::string PlayCommandLine(const std::string& programFolder, const std::string& workFolder, const std::string& title,
                            const std::string& author)
{
    return programFolder + kConverterFile + " " + workFolder + "pelmo.txt" + " " + title + " " + author + " /p";
}

std::string PlayFromCommandLine(const std::string& programFolder, const std::string& workFolder,
                                const std::string& title, const std::string& author, std::size_t offset)
{
    // The play line ends in "/p", so offset 12 turns that last word into "/p:12"; a word added
    // behind "/p" would break this.
    return PlayCommandLine(programFolder, workFolder, title, author) + ":" + std::to_string(offset);
}

std::string ToneCommandLine(const std::string& programFolder, const std::string& tone)
{
    return programFolder + kConverterFile + " --tone=" + tone;
}

std::string SaveAndMakeCommandLine(const std::string& programFolder, const std::string& savedPath,
                                   const std::string& title, const std::string& author)
{
    // No "/p" here, and the text is the saved file instead of the working text.
    return programFolder + kConverterFile + " " + savedPath + " " + title + " " + author;
}

std::string HelpCommandLine(const std::string& programFolder)
{
    return "notepad.exe " + programFolder + "readme.txt";
}

}  // namespace editor
