// The conversion job: the worker Twave and the interpreter pass ConvertVoice,
// which turns one voice of an MML text file into a mono WAV file and, for a
// text with a second voice, goes on to the second voice and the stereo merge.
#pragma once

#include <string>
#include <vector>

#include "platform/thread.h"

namespace pelmo {

class Twave : public platform::TThread {
public:
    // Marks the job as running and keeps the text path; the thread waits
    // until Resume.
    explicit Twave(const std::string& path);

    // One pass over the text at path: mode 1 for the first voice, 2 for the
    // second, which gives the working file that holds its WAV file (empty
    // when it wrote none).  Raises platform::EInOutError when a file
    // operation fails.
    std::string ConvertVoice(const std::string& path, int mode);

    std::string TextPath;

protected:
    void Execute() override;

private:
    // Merges the second voice into the working file firstWav; false when
    // there is no whole stereo file to give the WAV name.
    bool SecondVoiceAndMerge(const std::string& path, const std::string& firstWav, const std::string& wavName);
    // Working files of this job, removed when it ends unless put in place.
    void Made(const std::string& file) { made_.push_back(file); }
    void Gone(const std::string& file);
    void RemoveMade() noexcept;

    std::vector<std::string> made_;
};

// True when the text at textPath is itself a file the job of that text
// would write or empty (through a link, or as a hard link), or lies under a
// working file's name: such a text is refused.
bool TextIsOutput(const std::string& textPath);

// The WAV file the first voice of the text at path is written to.
std::string FirstVoiceWavName(const std::string& textPath);
// The WAV file of the second voice, in the text's folder.
std::string SecondVoiceWavName(const std::string& textPath);

// Sets the floating-point environment every job starts with: rounding to
// nearest and, on x86, the x87 unit at its full 64-bit significand.
void SetFloatingPointDefaults();

}  // namespace pelmo
