#include "zosound0.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "job.h"
#include "pelmo.h"
#include "platform/io.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/working_files.h"
#include "text_names.h"
#include "mml_reader.h"
#include "wave0.h"
#include "wav_layout.h"
#include "xfloat.h"

namespace pelmo {

namespace path = platform::path;

std::atomic<std::uint8_t> JobRunning{0};

namespace {

// Samples are written, raw data copied and merge inputs read in blocks of this size.
constexpr std::int32_t kBlockSize = 102400;
// Silence: the zero line of an 8-bit sample.
constexpr std::uint8_t kSilence = 127;

// The worker of the running job; null when none runs.
Twave* CurrentJob = nullptr;
// Guards CurrentJob and the moments JobRunning changes, so that zostop never
// reaches a worker that has already freed itself.
std::mutex JobLock;

// The raw sample file of the voice being synthesised, and how far it got.
platform::BinaryFile RawFile;
std::int64_t RawBytes = 0;
bool RawFull = false;

// The largest data part a WAV header can state truthfully: a voice's raw file
// never grows past it, and a merge never states more.
constexpr std::int64_t kMaxDataBytes = 0x7FFFFFFFLL - 36;
std::int64_t DataByteLimit = kMaxDataBytes;

bool IsWavExtension(const std::string& p)
{
    return path::LowerAZ(path::ExtractFileExt(p)) == ".wav";
}

// Creates a new file in folder (which ends in a separator) under a name of
// the form "zoXXXX.tmp", never taken from a file that exists: a name whose
// extension no text's WAV or raw file can have, so that it is never the
// output of any text, and one that replaces nothing.  Returns its path.
std::string CreateTemporary(const std::string& folder, platform::BinaryFile& file)
{
    static std::atomic<std::uint32_t> counter{0};
    const auto seed = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0;; ++attempt) {
        char name[16];
        std::snprintf(name, sizeof name, "zo%04X.tmp", (seed + counter++ * 40503u) & 0xFFFFu);
        if (file.CreateNewWorking(folder + name)) return folder + name;
        if (attempt == 100) throw platform::EInOutError(platform::ErrorKind::NameTaken, folder + name, "cannot create");
    }
}

// Quarter turns: pi/2 as a 27-bit part, so that k times it is exact for any
// |k| < 2^26, and the rest of pi/2.
constexpr double kHalfPiHigh = 0x1.921fb54p+0;
constexpr double kHalfPiLow = 0x1.10b4611a62633p-30;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// Past this the quarter-turn count outgrows the exact product.
constexpr double kFastSineLimit = 0x1p25;

// The Taylor series of sine and cosine on |r| <= pi/4 + a little: the first
// term left out is below 1e-17.
inline double SinNearZero(double r)
{
    const double z = r * r;
    const double p = -1.0 / 6 + z * (1.0 / 120 + z * (-1.0 / 5040 + z * (1.0 / 362880 + z * (-1.0 / 39916800 +
                         z * (1.0 / 6227020800 + z * (-1.0 / 1307674368000 + z * (1.0 / 355687428096000)))))));
    return r + r * z * p;
}

inline double CosNearZero(double r)
{
    const double z = r * r;
    const double p = 1.0 / 24 + z * (-1.0 / 720 + z * (1.0 / 40320 + z * (-1.0 / 3628800 + z * (1.0 / 479001600 +
                         z * (-1.0 / 87178291200 + z * (1.0 / 20922789888000 + z * (-1.0 / 6402373705728000)))))));
    return 1.0 - 0.5 * z + z * z * p;
}

// The sine in double precision, within a few units of 2^-53 of the exact
// one for the phases tones reach; std::sin beyond.
inline double QuickSine(double x)
{
    if (!(std::fabs(x) < kFastSineLimit)) return std::sin(x);
    // The nearest quarter-turn count k, ties away from zero (any near one
    // keeps |r| within pi/4 + 2^-26).
    const double turns = x * kTwoOverPi;
    const auto quarter = static_cast<std::int32_t>(turns + (turns < 0 ? -0.5 : 0.5));
    const double k = quarter;
    // r = x - k * pi/2: the first difference is exact (the two lie within a
    // factor of 2), so r is off by a few units of 2^-53 at most.
    const double r = (x - k * kHalfPiHigh) - k * kHalfPiLow;
    // Both series, chosen without a branch: the quarter changes every few
    // samples, too often for a branch to be foreseen.
    const double s = SinNearZero(r);
    const double c = CosNearZero(r);
    const double v = (quarter & 1) ? c : s;
    return (quarter & 2) ? -v : v;
}

}  // namespace

DataByteLimitGuard::DataByteLimitGuard(std::int64_t limit) : saved_(DataByteLimit)
{
    DataByteLimit = std::min(limit, kMaxDataBytes);
}

DataByteLimitGuard::~DataByteLimitGuard()
{
    DataByteLimit = saved_;
}

void ThrowIfStopped(const StopRequest& stopRequested)
{
    if (stopRequested && stopRequested()) throw JobStopped{};
}

bool RawFileFull()
{
    return RawFull;
}

ToneWave::ToneWave(std::int32_t rate, std::int32_t frequency, std::int32_t volume, bool isNote, float phase,
                   double sineErrorBound)
    : startPhase_(phase),
      samplesPerTurn_(static_cast<long double>(rate) / static_cast<long double>(frequency)),
      sineMargin_(std::max(sineErrorBound, kSineErrorBound) + 0x1p-52),
      volume_(volume),
      isNote_(isNote),
      current_(phase),
      previousSine_(ExactSine(phase))
{
}

double ToneWave::FastSine(double x)
{
    return QuickSine(x);
}


double ToneWave::ExactSine(double phase)
{
    return static_cast<double>(std::sin(static_cast<long double>(phase)));
}

double ToneWave::NextPhase()
{
    ++samplesDone_;
    // Computed afresh from the sample's number, never by adding an increment.
    const long double angle = static_cast<long double>(2 * samplesDone_) * kPi;
    current_ = static_cast<double>(angle / samplesPerTurn_ + startPhase_);
    return current_;
}

std::uint8_t ToneWave::Sample(double sine) const
{
    // volume (7 bits) times a double (53 bits) is exact in extended precision.
    const long double level = RoundHalfEven(static_cast<long double>(volume_) * sine);
    return static_cast<std::uint8_t>(kSilence + static_cast<int>(level));
}

void ToneWave::FillExact(std::uint8_t* out, std::int32_t count)
{
    for (std::int32_t k = 0; k < count; ++k) {
        double s = ExactSine(NextPhase());
        if (!isNote_) {
            // A rest runs on to the first sample at which the wave reaches or
            // crosses zero; from there on it is silent.
            if (!silent_ && !(static_cast<long double>(previousSine_) * s > 0)) silent_ = true;
            previousSine_ = s;
            if (silent_) s = 0;
        }
        out[k] = Sample(s);
    }
}

void ToneWave::Fill(std::uint8_t* out, std::int32_t count)
{
    for (std::int32_t done = 0; done < count;) {
        const std::int32_t run = std::min(count - done, kRun);
        FillRun(out + done, run);
        done += run;
    }
}

void ToneWave::FillRun(std::uint8_t* out, std::int32_t count)
{
    // The phases, their sines, then the samples, each in a loop of its own:
    // the sines of neighbouring samples are then computed side by side.
    double phases[kRun];
    double sines[kRun];
    for (std::int32_t k = 0; k < count; ++k) phases[k] = NextPhase();
    if (silent_) {
        std::memset(out, kSilence, static_cast<std::size_t>(count));
        return;
    }
    for (std::int32_t k = 0; k < count; ++k) sines[k] = QuickSine(phases[k]);
    // The exact sine lies within the error bound + half an ulp of the fast
    // one; times the volume, plus the rounding of that product, the exact
    // level lies within levelMargin of the fast level.
    const double levelMargin = 127 * sineMargin_ + 0x1p-44;
    const double volume = volume_;
    for (std::int32_t k = 0; k < count; ++k) {
        if (silent_) {
            out[k] = kSilence;
            continue;
        }
        const double fast = sines[k];
        if (!isNote_) {
            // The sign of the exact sine is certain unless it is this close to 0.
            const double s = std::fabs(fast) > sineMargin_ ? fast : (++exactSamples_, ExactSine(phases[k]));
            if (!(static_cast<long double>(previousSine_) * s > 0)) {
                silent_ = true;
                out[k] = kSilence;
                continue;
            }
            previousSine_ = s;
        }
        const double level = volume * fast;
        // floor(level + 0.5) for |level| <= 127: wrong only within 2^-44 of
        // a half, where the test below sends the sample to the exact path.
        const int nearest = static_cast<int>(level + 128.5) - 128;
        if (std::fabs(level - nearest) < 0.5 - levelMargin) {
            out[k] = static_cast<std::uint8_t>(kSilence + nearest);
        } else {
            // Too close to a rounding boundary: decide it exactly.
            ++exactSamples_;
            out[k] = Sample(ExactSine(phases[k]));
        }
    }
}

void OpenRaw(const std::string& p)
{
    RawFile.CloseQuietly();
    RawBytes = 0;
    RawFull = false;
    RawFile.CreateWorking(p);
}

float MakeTone(std::int32_t rate, std::int32_t frequency, std::int32_t lengthMs, std::int32_t volume,
               std::int32_t isNote, float phase)
{
    volume = std::clamp(volume, 0, 127);
    if (frequency == 0) frequency = rate;
    std::int64_t n = SampleCount(rate, lengthMs);
    if (n <= 0) return isNote ? phase : 0.0f;
    // A voice ends where its WAV header could no longer state its size.
    const std::int64_t room = DataByteLimit - RawBytes;
    if (n >= room) {
        n = std::max<std::int64_t>(room, 0);
        RawFull = true;
    }
    ToneWave wave(rate, frequency, volume, isNote != 0, phase);
    const auto bufferSize = static_cast<std::int32_t>(std::min<std::int64_t>(n, kBlockSize));
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[bufferSize > 0 ? bufferSize : 1]);
    for (std::int64_t done = 0; done < n;) {
        const auto run = static_cast<std::int32_t>(std::min<std::int64_t>(n - done, kBlockSize));
        wave.Fill(buffer.get(), run);
        RawFile.Write(buffer.get(), static_cast<std::size_t>(run));
        RawBytes += run;
        done += run;
    }
    return isNote ? static_cast<float>(wave.Phase()) : 0.0f;
}

void CloseRaw()
{
    RawFile.Close();
}

void AbandonRaw() noexcept
{
    RawFile.CloseQuietly();
}

std::string WrapRaw(const std::string& rawPath, std::int32_t rate, std::int32_t bits, std::int32_t channels,
                    const StopRequest& stopRequested)
{
    const std::string wavPath = path::ChangeFileExt(rawPath, ".wav");
    if (!platform::FileExists(rawPath) || IsWavExtension(rawPath)) return "";

    platform::BinaryFile raw;
    raw.OpenReadNoLink(rawPath);
    const auto n = static_cast<std::uint32_t>(std::min<std::int64_t>(raw.Size(), DataByteLimit));

    std::uint8_t header[wav::kHeaderSize];
    const std::int32_t align = bits * channels / 8;
    // The channel count is written as its low byte followed by a zero byte.
    wav::PutHeader(header, n,
                   {static_cast<std::uint8_t>(channels), static_cast<std::uint32_t>(rate),
                    static_cast<std::uint32_t>(align * rate), static_cast<std::uint32_t>(align),
                    static_cast<std::uint32_t>(bits)});

    platform::BinaryFile wav;
    const std::string temp = CreateTemporary(path::FolderWithSeparator(wavPath), wav);
    try {
        wav.Write(header, sizeof header);
        std::vector<std::uint8_t> block(kBlockSize);
        for (std::uint32_t left = n; left > 0;) {
            ThrowIfStopped(stopRequested);
            const std::size_t got = raw.Read(block.data(), std::min<std::uint32_t>(left, kBlockSize));
            if (got == 0) throw platform::EInOutError(platform::ErrorKind::ShortRead, rawPath, "cannot read");
            wav.Write(block.data(), got);
            left -= static_cast<std::uint32_t>(got);
        }
        wav.Close();
        raw.Close();
    } catch (...) {
        wav.CloseQuietly();
        platform::RemoveFile(temp);
        throw;
    }
    return temp;
}

void RawToWav(const std::string& rawPath, std::int32_t rate, std::int32_t bits, std::int32_t channels)
{
    // The WAV file takes its name only when it is whole: until then a WAV
    // file from before stays as it was.
    const std::string temp = WrapRaw(rawPath, rate, bits, channels);
    if (temp.empty()) return;
    try {
        PutInPlace(temp, path::ChangeFileExt(rawPath, ".wav"));
    } catch (...) {
        platform::RemoveFile(temp);
        throw;
    }
}

void PutInPlace(const std::string& working, const std::string& name)
{
    platform::Unmark(working);
    platform::RenameOver(working, name);
}

void TakeWorkingName(const std::string& working, const std::string& name)
{
    // Only a leftover of ours gives way.
    if (!platform::ClearLeftover(name)) throw platform::EInOutError(platform::ErrorKind::NameTaken, name, "cannot create");
    platform::RenameOver(working, name);
}

std::int32_t WavDataSize(const std::string& p)
{
    if (!platform::FileExists(p)) return 0;
    platform::BinaryFile f;
    f.OpenReadNoLink(p);
    const std::int64_t n = f.Size();
    std::int32_t result = 0;
    if (n >= 8) {
        // The first "data" that starts at an offset from 0 to n - 8 wins.
        std::vector<std::uint8_t> block(kBlockSize + 3);
        std::int64_t base = 0;  // file offset of block[0]
        std::size_t have = 0;
        bool found = false;
        while (!found) {
            const std::size_t got = f.Read(block.data() + have, kBlockSize);
            have += got;
            for (std::size_t i = 0; i + 4 <= have; ++i) {
                if (base + static_cast<std::int64_t>(i) > n - 8) break;
                if (std::memcmp(block.data() + i, "data", 4) == 0) {
                    result = static_cast<std::int32_t>(std::min<std::int64_t>(n - (base + i) - 8, 0x7FFFFFFF));
                    found = true;
                    break;
                }
            }
            if (got == 0) break;
            // Keep the last three bytes: a "data" may straddle two blocks.
            const std::size_t keep = std::min<std::size_t>(have, 3);
            std::memmove(block.data(), block.data() + have - keep, keep);
            base += static_cast<std::int64_t>(have - keep);
            have = keep;
        }
    }
    f.Close();
    return result;
}

namespace {

// Assembles the two-channel header for a data part of dataBytes bytes, with
// the format taken from the mono file srcPath; returns srcPath's bits per sample.
std::uint32_t StereoHeader(const std::string& srcPath, std::int32_t dataBytes, std::uint8_t (&header)[wav::kHeaderSize])
{
    platform::BinaryFile src;
    src.OpenReadNoLink(srcPath);
    // The fields from the rate to the bits per sample, at their fixed offsets.
    std::uint8_t source[wav::kHeaderSize];
    src.Seek(wav::kRate);
    src.ReadExact(source + wav::kRate, wav::kDataId - wav::kRate);
    src.Close();

    // Rate and width as the first input has them; byte rate and block
    // alignment doubled for two channels.
    using bytes::GetLE16;
    using bytes::GetLE32;
    const std::uint32_t bits = GetLE16(source + wav::kBits);
    wav::PutHeader(header, static_cast<std::uint32_t>(dataBytes),
                   {2, GetLE32(source + wav::kRate), GetLE32(source + wav::kByteRate) * 2,
                    (GetLE16(source + wav::kBlockAlign) * 2) & 0xFFFF, bits});
    return bits;
}

}  // namespace

std::int32_t WriteStereoHeader(const std::string& srcPath, const std::string& dstPath, std::int32_t dataBytes)
{
    if (!platform::FileExists(srcPath)) return 0;
    if (path::SameName(srcPath, dstPath)) return 0;

    std::uint8_t header[wav::kHeaderSize];
    const std::uint32_t bits = StereoHeader(srcPath, dataBytes, header);
    platform::BinaryFile dst;
    dst.CreateWorking(dstPath);
    try {
        dst.Write(header, sizeof header);
        dst.Close();
    } catch (...) {
        dst.CloseQuietly();
        platform::RemoveFile(dstPath);
        throw;
    }
    // At most 16 bits wide, so the value fits.
    return static_cast<std::int32_t>(bits);
}

std::string MergeTempPath(const std::string& first)
{
    return path::FolderWithSeparator(first) + kMergedWav;
}

bool MixToStereo(const std::string& first, const std::string& second, const StopRequest& stopRequested)
{
    if (!platform::FileExists(first) || !platform::FileExists(second)) return false;
    if (path::SameName(first, second)) return false;
    const std::string temp = MergeTempPath(first);
    // Merging into one of its own inputs would destroy it.
    if (path::SameName(temp, first) || path::SameName(temp, second)) return false;

    const std::int32_t len1 = WavDataSize(first);
    const std::int32_t len2 = WavDataSize(second);
    // Each side is cut where the merged header could no longer state the size.
    const std::int64_t perSide = DataByteLimit / 2;
    std::int64_t left1 = std::min<std::int64_t>(len1, perSide);
    std::int64_t left2 = std::min<std::int64_t>(len2, perSide);
    const auto dataBytes = static_cast<std::int32_t>(2 * std::max(left1, left2));

    std::uint8_t header[wav::kHeaderSize];
    // Any width but 16 bits, 0 included, merges byte by byte.
    const bool wide = StereoHeader(first, dataBytes, header) == 16;
    const std::uint8_t fill = wide ? 0 : kSilence;

    platform::BinaryFile out, in1, in2;
    out.CreateWorking(temp);
    try {
        out.Write(header, sizeof header);
        in1.OpenReadNoLink(first);
        in1.Seek(in1.Size() - len1);
        in2.OpenReadNoLink(second);
        in2.Seek(in2.Size() - len2);

        std::vector<std::uint8_t> block1(kBlockSize), block2(kBlockSize), merged(2 * kBlockSize);
        while (left1 > 0 || left2 > 0) {
            ThrowIfStopped(stopRequested);
            const auto want1 = static_cast<std::size_t>(std::min<std::int64_t>(left1, kBlockSize));
            const auto want2 = static_cast<std::size_t>(std::min<std::int64_t>(left2, kBlockSize));
            // An input that shrank meanwhile gives fill values, so the header stays true.
            const std::size_t got1 = want1 ? in1.Read(block1.data(), want1) : 0;
            const std::size_t got2 = want2 ? in2.Read(block2.data(), want2) : 0;
            std::memset(merged.data(), fill, merged.size());
            if (wide) {
                for (std::size_t i = 0; i < got1 / 2; ++i) {
                    merged[4 * i] = block1[2 * i];
                    merged[4 * i + 1] = block1[2 * i + 1];
                }
                for (std::size_t i = 0; i < got2 / 2; ++i) {
                    merged[4 * i + 2] = block2[2 * i];
                    merged[4 * i + 3] = block2[2 * i + 1];
                }
            } else {
                for (std::size_t i = 0; i < got1; ++i) merged[2 * i] = block1[i];
                for (std::size_t i = 0; i < got2; ++i) merged[2 * i + 1] = block2[i];
            }
            out.Write(merged.data(), 2 * std::max(want1, want2));
            left1 -= static_cast<std::int64_t>(want1);
            left2 -= static_cast<std::int64_t>(want2);
        }
        in1.Close();
        in2.Close();
        out.Close();
        // One step: there is never a moment without a file under first.
        platform::RenameOver(temp, first);
    } catch (...) {
        out.CloseQuietly();
        platform::RemoveFile(temp);
        throw;
    }
    return true;
}

void EndJob(Twave* job)
{
    std::lock_guard<std::mutex> lock(JobLock);
    if (CurrentJob != job) return;
    CurrentJob = nullptr;
    JobRunning.store(0);
}

}  // namespace pelmo

using pelmo::JobRunning;

extern "C" {

PELMO_API void PELMO_CALL zostop(void)
{
    std::lock_guard<std::mutex> lock(pelmo::JobLock);
    if (JobRunning.load() == 1 && pelmo::CurrentJob) pelmo::CurrentJob->Terminate();
}

PELMO_API std::int32_t PELMO_CALL zorun(void)
{
    return JobRunning.load() == 1 ? 1 : 0;
}

PELMO_API void PELMO_CALL zow2wav(const char* path)
{
    // A path longer than the library holds is refused whole: cut, it would
    // name another file.
    if (path && strnlen(path, 256) > 255) return;
    std::lock_guard<std::mutex> lock(pelmo::JobLock);
    // Testing and setting the flag is one step, so callers on several
    // threads start exactly one job.
    std::uint8_t idle = 0;
    if (!JobRunning.compare_exchange_strong(idle, 1)) return;
    // The worker runs the library's code: once a job has started, unloading
    // the library must not take that code away from it.
    static std::once_flag pinned;
    std::call_once(pinned, [] { platform::KeepModuleLoaded(&JobRunning); });
    std::string text;
    if (path) text.assign(path, strnlen(path, 255));
    try {
        auto* job = new pelmo::Twave(text);
        pelmo::CurrentJob = job;
        job->Resume();
    } catch (...) {
        pelmo::CurrentJob = nullptr;
        JobRunning.store(0);
    }
}

}  // extern "C"
