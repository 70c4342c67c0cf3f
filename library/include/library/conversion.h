// The library's conversion as its own programs call it: the bytes of a text
// in; the samples of each voice handed to a receiver as they are made, the
// share done, and a result that names what happened.  The WAV file is
// written beside the text under a working name and takes its own name only
// once it is whole.  The exports (pelmo.h) are thin wrappers over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mml/mml_reader.h"
#include "mml/pelmo_constants.h"
#include "platform/io.h"
#include "platform/reason.h"

namespace pelmo {

// Told the samples as they are made.  The two voices of a text are made side
// by side: a block of the first voice, then as many samples of the second,
// so that the two never lie more than a block apart.
class SampleReceiver {
public:
    virtual ~SampleReceiver() = default;
    // Before the first sample: the voices that will be made (1 or 2) and the
    // samples each will have.
    virtual void Begin(int voices, std::int64_t firstVoice, std::int64_t secondVoice) = 0;
    // The next samples of voice 0 or 1, in the order the WAV file gets them.
    virtual void Samples(int voice, const std::uint8_t* samples, std::size_t count) = 0;
};

struct ConversionRequest {
    // The text's path: the WAV file is named after it.  The text itself is
    // not read again.
    std::string textPath;
    const std::vector<std::uint8_t>* text = nullptr;
    // Asked before every byte read and every block made or copied.
    std::function<bool()> stopRequested;
    // The share done, 0 to 1, as it grows.
    std::function<void(double share)> progress;
    SampleReceiver* receiver = nullptr;
    // A text whose WAV file would pass the size limit is refused before any
    // sample is made; without this it is cut at the limit.
    bool refuseTooLong = false;
    // The most data bytes the WAV file may hold: the size limit, or less
    // for a file that must stay smaller.
    std::int64_t dataByteLimit = kMaxWavDataBytes;
};

struct ConversionResult {
    enum class End {
        Done,       // the WAV file is whole under its name
        Stopped,    // a stop request ended it; nothing was left behind
        Refused,    // the text may not be converted: reason says why
        FileError,  // a file operation failed: kind, code, path and reason
    };
    End end = End::Done;
    // Why, in words: for a file error the action, the path and the system's
    // reason ("cannot write /x/song.dat: No space left on device").
    std::string reason;
    // The same words as a text and its words, so that a program can say
    // them in its user's language.  Empty for a file error that is told by
    // its action, path, kind and code alone.
    platform::Reason why;
    // For a file error: what failed, as platform::EInOutError names it
    // ("cannot write").
    std::string action;
    platform::ErrorKind kind = platform::ErrorKind::Other;
    int code = 0;
    std::string path;
    // The second voice could not be made (the WAV file would hold the first
    // voice only): a refusal or failure that concerns the second voice.
    bool secondVoice = false;
    // Refused because the WAV file would pass the size limit (refuseTooLong).
    bool tooLong = false;
    // With tooLong: the most frames a WAV file of the text's voices holds.
    std::int64_t framesThatFit = 0;

    std::string wavPath;
    VoiceLengths length;        // what the text holds
    int channels = 0;            // of the WAV file made
    std::int64_t frames = 0;     // its samples of each channel
};

// The bytes of the text file at path, read once; a pipe or a device is
// refused without waiting for it (EInOutError).
std::vector<std::uint8_t> ReadTextFile(const std::string& path);

// Converts the text.  The caller holds no lock: the folder's lock is taken
// here, and leftovers of killed jobs there are removed first.
ConversionResult Convert(const ConversionRequest& request);

// True when the text at textPath is itself a file the job of that text
// would write or empty (through a link, or as a hard link), or lies under a
// working file's name: such a text is refused.
bool TextIsOutput(const std::string& textPath);

// Sets the floating-point environment every job starts with: rounding to
// nearest and, on x86, the x87 unit at its full 64-bit significand.
void SetFloatingPointDefaults();

}  // namespace pelmo
