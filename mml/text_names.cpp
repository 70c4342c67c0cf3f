#include "mml/text_names.h"

#include "platform/paths.h"

namespace pelmo {

std::string RefusedTextExtension(std::string_view textPath, bool mld, bool midi)
{
    namespace path = platform::path;
    const std::string ext = path::LowerAZ(path::ExtractFileExt(textPath));
    if (ext == ".wav" || ext == ".dat" || (ext == ".mld" && mld) || (ext == ".mid" && midi)) return ext;
    return {};
}

std::string MadeFileName(std::string_view textPath, std::string_view ext)
{
    namespace path = platform::path;
    return path::ChangeFileExt(path::FoldFileName(textPath), ext);
}

std::string SecondVoiceWavName(const std::string& textPath)
{
    return platform::path::FolderWithSeparator(textPath) + kSecondVoiceWav;
}

std::vector<std::string> JobFileNames(const std::string& textPath)
{
    namespace path = platform::path;
    const std::string wav = MadeFileName(textPath, ".wav");
    const std::string folder = path::FolderWithSeparator(textPath);
    return {wav, path::ChangeFileExt(wav, ".dat"), folder + kSecondVoiceWav, folder + kSecondVoiceRaw,
            folder + kMergedWav};
}

}  // namespace pelmo
