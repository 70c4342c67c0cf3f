/*
 * Derives a job's output and working paths from the text's path; the working names themselves are
 * fixed, so texts in one folder share them.
 */
#include "library/job_files.h"

#include "platform/paths.h"

namespace pelmo {

std::string SecondVoiceWavName(const std::string& textPath)
{
    return platform::path::FolderWithSeparator(textPath) + kSecondVoiceWav;
}

std::vector<std::string> JobFileNames(const std::string& textPath)
{
    namespace path = platform::path;
    const std::string wav = MadeFileName(textPath, ".wav");
    const std::string folder = path::FolderWithSeparator(textPath);
    // The raw file follows the WAV name: song.wav gives song.dat.
    return {wav, path::ChangeFileExt(wav, ".dat"), folder + kSecondVoiceWav, folder + kSecondVoiceRaw,
            folder + kMergedWav};
}

}  // namespace pelmo
