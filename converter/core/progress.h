// How far a conversion has got.  The voices' lengths are known from the text
// before the job starts; the job's working files grow as it writes them.
#pragma once

#include <cstdint>
#include <string>

namespace converter {

class ConversionProgress {
public:
    // textPath: the text being converted; wavPath: the WAV file the job
    // makes of it.  Totals stay unknown when the text cannot be read.
    ConversionProgress(const std::string& textPath, const std::string& wavPath);

    // The samples of the first and the second voice (0 when there is none).
    std::int64_t FirstVoice() const { return first_; }
    std::int64_t SecondVoice() const { return second_; }

    // Looks at the working files and gives the share done, 0 to 1, never
    // less than before; below 0 while the totals are unknown.
    double Sample();

private:
    std::int64_t first_ = -1;
    std::int64_t second_ = 0;
    std::string raw1_, raw2_, merged_;
    bool seenRaw1_ = false;
    bool seenRaw2_ = false;
    bool firstDone_ = false;
    double best_ = 0;
};

}  // namespace converter
