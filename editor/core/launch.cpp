/*
 * Builds the converter's argument lists, and the Windows command lines from those same lists, so
 * both forms carry the same words in the same order. Only the help line is put together without
 * ConverterLine. The functions just make strings; starting a program is left to the caller.
 */
#include "editor/core/launch.h"

#include "editor/core/working_names.h"

namespace editor {

namespace {

std::string ConverterLine(const std::string& programFolder, const std::vector<std::string>& words)
{
    std::string line = programFolder + kConverterFile;
    for (const auto& w : words) line.append(" ").append(w);
    return line;
}

}  // namespace

std::vector<std::string> PlayArguments(const std::string& workFolder, const std::string& title,
                                       const std::string& author)
{
    return {workFolder + kWorkingText, title, author, "/p"};
}

std::vector<std::string> PlayFromArguments(const std::string& workFolder, const std::string& title,
                                           const std::string& author, std::size_t offset)
{
    std::vector<std::string> words = PlayArguments(workFolder, title, author);
    // Relies on "/p" being the last word of PlayArguments: offset 120 makes it "/p:120". A word
    // added behind it there would take the offset instead.
    words.back().append(":").append(std::to_string(offset));
    return words;
}

std::vector<std::string> ToneArguments(const std::string& tone)
{
    return {std::string("--tone=").append(tone)};
}

std::vector<std::string> SaveAndMakeArguments(const std::string& savedPath, const std::string& title,
                                              const std::string& author)
{
    // The path goes in whole, with no folder put before it as the working text has.
    return {savedPath, title, author};
}

std::string PlayCommandLine(const std::string& programFolder, const std::string& title, const std::string& author)
{
    // The working text lies beside the converter here, so one folder serves for both.
    return PlayCommandLine(programFolder, programFolder, title, author);
}

std::string PlayCommandLine(const std::string& programFolder, const std::string& workFolder, const std::string& title,
                            const std::string& author)
{
    return ConverterLine(programFolder, PlayArguments(workFolder, title, author));
}

std::string PlayFromCommandLine(const std::string& programFolder, const std::string& workFolder,
                                const std::string& title, const std::string& author, std::size_t offset)
{
    return ConverterLine(programFolder, PlayFromArguments(workFolder, title, author, offset));
}

std::string ToneCommandLine(const std::string& programFolder, const std::string& tone)
{
    return ConverterLine(programFolder, ToneArguments(tone));
}

std::string SaveAndMakeCommandLine(const std::string& programFolder, const std::string& savedPath,
                                   const std::string& title, const std::string& author)
{
    return ConverterLine(programFolder, SaveAndMakeArguments(savedPath, title, author));
}

std::string HelpCommandLine(const std::string& programFolder)
{
    return "notepad.exe " + programFolder + "readme.txt";
}

}  // namespace editor
