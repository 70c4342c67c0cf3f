// Helpers shared by the tests: a temporary folder, whole-file reads and
// writes, running one conversion job to its end, and the checks of a WAV
// file's header.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "pelmo.h"
#include "tests/wav_check.h"

namespace testutil {

using Bytes = std::vector<std::uint8_t>;

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }
    // The names of the files in the folder, sorted.
    std::vector<std::string> Files() const;

private:
    std::filesystem::path path_;
};

// While it lives, a write that would make a file longer than bytes fails
// ("File too large") after writing what fits, as a write fails on a full
// disk; the signal such a write raises is ignored meanwhile.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    std::uint64_t soft_, hard_;
    void (*handler_)(int);
};

Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
void WriteFile(const std::string& path, const Bytes& bytes);
bool Exists(const std::string& path);
// Waits (bounded) until path exists, as a job's working file shows that the
// job has got that far; false when it still does not exist after limit.
bool WaitForFile(const std::string& path, std::chrono::milliseconds limit = std::chrono::seconds(20));

// Sets up a program folder as installed: the converter as folder + "pelmo",
// the modules it loads from its own folder beside it, and the library.
void CopyConverter(const std::string& converterFile, const std::string& libraryFile, const std::string& folder);

// Waits (bounded) until no job runs; false when it still runs after limit.
bool WaitForJob(std::chrono::milliseconds limit = std::chrono::seconds(60));
// Starts a job through the export and waits for its end.
void Convert(const std::string& textPath);

std::uint32_t LE32(const Bytes& b, std::size_t at);
std::uint16_t LE16(const Bytes& b, std::size_t at);

// Succeeds when wav has a header that states the file's true size.
::testing::AssertionResult HeaderStatesTrueSize(const Bytes& wav);

// The samples of a WAV file written by the library (everything after its
// 44-byte header).
Bytes Samples(const Bytes& wav);

// Tones of one voice made one after the other, as the library makes them:
// each starts at the phase handed on from the one before (0 behind a rest),
// and the voice ends where it would hold more than room samples.
class ToneRun {
public:
    explicit ToneRun(std::int64_t room = 0x7FFFFFFFLL - 36) : room_(room) {}
    // Appends a tone; the phase the next tone starts from.
    float Add(std::int32_t rate, std::int32_t frequency, std::int32_t lengthMs, std::int32_t volume, bool isNote,
              float phase);
    const Bytes& Samples() const { return samples_; }
    // True once a tone was cut at room: the voice ends there.
    bool Full() const { return full_; }

private:
    std::int64_t room_;
    Bytes samples_;
    bool full_ = false;
};

// The samples the interpreter's tones of one voice give, synthesised straight
// from the reading rules: what a WAV file of that voice must hold.  The first
// voice, or with secondVoice the one after the "=" that ends it (empty when
// no "=" ends the first).
Bytes SynthesizeVoice(const std::string& text, bool secondVoice = false);

}  // namespace testutil
