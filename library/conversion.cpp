#include "library/conversion.h"

#include <algorithm>
#include <cfenv>
#include <cstdio>
#include <optional>

#include "mml/pelmo_constants.h"
#include "platform/folder_handle.h"
#include "platform/folder_lock.h"
#include "platform/paths.h"
#include "platform/session.h"
#include "platform/working_files.h"
#include "library/stereo_merge.h"
#include "library/job_files.h"
#include "mml/text_names.h"
#include "library/voice_samples.h"
#include "library/wav_writer.h"

namespace pelmo {

namespace path = platform::path;

namespace {

using End = ConversionResult::End;

// Samples are made, handed on and written in blocks of this size.
constexpr std::size_t kBlockSize = 16384;

using platform::Reason;

// Why a working file could not be made under file: what lies there; empty
// when nothing of the user's does.
Reason WhyNameTaken(const std::string& file)
{
    using platform::NameHolder;
    switch (platform::InspectName(file)) {
    case NameHolder::Nothing:
    case NameHolder::Leftover: return {};
    case NameHolder::Busy: return Reason::Text(N_("\"%s\" is in use by another conversion"), {file});
    case NameHolder::Link: return Reason::Text(N_("\"%s\" is a link, and no file is written through a link"), {file});
    case NameHolder::HardLinked:
        return Reason::Text(N_("\"%s\" has other names too (hard links), and it is not emptied"), {file});
    case NameHolder::NoPlainFile: return Reason::Text(N_("\"%s\" is no regular file"), {file});
    case NameHolder::UsersFile: break;
    case NameHolder::Unproven:
        return Reason::Text(N_("\"%s\" may be left by a stopped conversion, but this disk keeps no marks that would "
                               "tell it from a file of yours, so it is neither emptied nor removed: delete it if it "
                               "is a leftover"),
                            {file});
    }
    return Reason::Text(N_("\"%s\" is a file the conversion did not make, and it is neither emptied nor removed"),
                        {file});
}

// "2.50 s", "194783 s": a length of so many samples.
Reason Seconds(std::int64_t samples)
{
    const double seconds = static_cast<double>(samples) / kSampleRate;
    char number[48];
    std::snprintf(number, sizeof number, seconds < 1000 ? "%.2f" : "%.0f", seconds);
    return Reason::Text(N_("%s s"), {std::string(number)});
}

// One conversion, step by step; the working files it made go when it ends,
// unless one took the WAV name.
class Job {
public:
    explicit Job(const ConversionRequest& request) : request_(request)
    {
        result_.wavPath = WavName(request.textPath);
    }
    ~Job() { RemoveMade(); }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    ConversionResult Run();

private:
    bool StopRequested() const { return request_.stopRequested && request_.stopRequested(); }
    // The most data bytes the WAV file may hold.
    std::int64_t DataByteLimit() const { return std::min(request_.dataByteLimit, kMaxWavDataBytes); }
    ConversionResult& Refuse(const platform::Reason& why, bool secondVoice = false)
    {
        result_.end = End::Refused;
        result_.why = why;
        result_.reason = why.English();
        result_.secondVoice = secondVoice;
        return result_;
    }
    ConversionResult& Stopped()
    {
        result_.end = End::Stopped;
        return result_;
    }
    ConversionResult& Failed(const platform::EInOutError& e);
    bool IsSecondVoiceFile(const std::string& file) const;

    std::optional<platform::Reason> WhyRefused() const;
    ConversionResult& Make();
    // Makes the voices side by side into their raw files; false when a stop
    // ended it.
    bool MakeVoices(bool second);
    void Progress(double share) const
    {
        if (request_.progress) request_.progress(share);
    }
    void Made(const std::string& file) { made_.push_back(file); }
    void Gone(const std::string& file) { std::erase(made_, file); }
    void RemoveMade() noexcept
    {
        for (const auto& file : made_) platform::RemoveFile(file);
        made_.clear();
    }

    const ConversionRequest& request_;
    ConversionResult result_;
    std::vector<std::string> made_;
    std::string raw_[2];
    std::int64_t madeSamples_[2] = {0, 0};
};

ConversionResult& Job::Failed(const platform::EInOutError& e)
{
    result_.end = End::FileError;
    result_.kind = e.Kind();
    result_.code = e.ErrorCode();
    result_.path = e.Path();
    result_.action = e.Action();
    if (e.Kind() == platform::ErrorKind::NameTaken) result_.why = WhyNameTaken(e.Path());
    if (e.Path() == result_.wavPath) {
        // The finished file could not take the WAV name: what holds it.
        if (platform::InspectName(e.Path()) == platform::NameHolder::NoPlainFile)
            result_.why = Reason::Text(N_("\"%s\" is no regular file"), {e.Path()});
        else if (platform::IsReadOnlyFile(e.Path()))
            result_.why = Reason::Text(N_("\"%s\" is read-only, and it is not replaced"), {e.Path()});
    }
    result_.reason = result_.why.empty() ? std::string(e.what()) : result_.why.English();
    result_.secondVoice = IsSecondVoiceFile(e.Path());
    return result_;
}

bool Job::IsSecondVoiceFile(const std::string& file) const
{
    const std::string folder = path::FolderWithSeparator(request_.textPath);
    for (const char* working : {kSecondVoiceRaw, kSecondVoiceWav, kMergedWav})
        if (file == folder + working) return true;
    return false;
}

std::optional<platform::Reason> Job::WhyRefused() const
{
    const std::string& text = request_.textPath;
    if (const std::string ext = RefusedTextExtension(text, false, false); !ext.empty())
        return Reason::Text(N_("a file ending in \"%s\" is refused, so that it is never overwritten"), {ext});
    if (TextIsOutput(text)) return Reason::Text(N_("the text is itself a file the conversion writes, and it is refused"));
    return std::nullopt;
}

ConversionResult Job::Run()
{
    if (!request_.text) return Refuse(Reason::Text(N_("no text")));
    if (const auto why = WhyRefused()) return Refuse(*why);
    // Every step in the text's folder goes through one open handle of it
    // (shared with the caller's, who read the text through it), so that a
    // folder renamed or swapped meanwhile can only make the job fail.
    const std::string folderPath = path::FolderOf(request_.textPath);
    const std::string where = folderPath.empty() ? "." : folderPath;
    platform::FolderHandle handle;
    if (const int code = handle.TryOpen(folderPath))
        return Failed(platform::EInOutError(code, where, "cannot lock the folder"));
    // One job at a time in a folder, also across processes: the lock is held
    // from before the first working file is made until the last one is gone.
    platform::FolderLock folder;
    if (!folder.Acquire(folderPath, [this] { return StopRequested(); })) {
        if (StopRequested()) return Stopped();
        // The lock lives in the user's runtime folder: when there is none,
        // that is the reason.
        try {
            platform::RuntimeFolder();
        } catch (const platform::EInOutError& e) {
            return Failed(e);
        }
        const int code = platform::FolderLock::Problem(folderPath);
        return Failed(code ? platform::EInOutError(code, where, "cannot lock the folder")
                           : platform::EInOutError(platform::ErrorKind::Other, where, "cannot lock the folder"));
    }
    // What killed jobs left in the folder goes first.
    platform::RemoveLeftovers(path::FolderWithSeparator(request_.textPath));
    try {
        Make();
    } catch (const platform::EInOutError& e) {
        Failed(e);
    } catch (const JobStopped&) {
        Stopped();
    } catch (const ReadingStopped&) {
        Stopped();
    }
    RemoveMade();
    return result_;
}

ConversionResult& Job::Make()
{
    BytesSource source(*request_.text, [this] { return StopRequested(); });
    result_.length = MeasureVoices(source);
    const VoiceLengths& length = result_.length;
    if (StopRequested()) return Stopped();
    const std::int64_t limit = DataByteLimit();
    if (request_.refuseTooLong && length.DataBytes() > limit) {
        result_.tooLong = true;
        result_.framesThatFit = limit / length.voices;
        return Refuse(Reason::Text(length.voices == 2
                                       ? N_("the text is %s long in two voices, longer than a WAV file can hold (%s)")
                                       : N_("the text is %s long, longer than a WAV file can hold (%s)"),
                                   {Seconds(length.Frames()), Seconds(limit / length.voices)}));
    }
    // A first voice cut at the limit ends there: no second voice follows.
    const bool second = length.voices == 2 && length.samples[0] < limit;
    const std::string secondWav = SecondVoiceWavName(request_.textPath);
    if (second) {
        // The voices are merged through working files of these names.
        if (path::SameName(result_.wavPath, secondWav) || path::SameName(result_.wavPath, MergeTempPath(result_.wavPath)))
            return Refuse(Reason::Text(N_("the library merges the two voices through a working file of the same name")),
                          true);
    }
    if (!MakeVoices(second)) return Stopped();

    const std::string wav = WrapRaw(raw_[0], kSampleRate, kSampleBits, 1, request_.stopRequested, limit);
    Made(wav);
    platform::RemoveFile(raw_[0]);
    Gone(raw_[0]);
    result_.channels = 1;
    result_.frames = madeSamples_[0];
    if (second) {
        const std::string voiceWav = WrapRaw(raw_[1], kSampleRate, kSampleBits, 1, request_.stopRequested, limit);
        Made(voiceWav);
        platform::RemoveFile(raw_[1]);
        Gone(raw_[1]);
        TakeWorkingName(voiceWav, secondWav);
        Gone(voiceWav);
        Made(secondWav);
        const bool merged = MixToStereo(wav, secondWav, request_.stopRequested, limit);
        platform::RemoveFile(secondWav);
        Gone(secondWav);
        if (!merged) return Refuse(Reason::Text(N_("the two voices could not be merged")), true);
        const std::int64_t perSide = limit / 2;
        result_.channels = 2;
        result_.frames = std::max(std::min(madeSamples_[0], perSide), std::min(madeSamples_[1], perSide));
    }
    if (StopRequested()) return Stopped();
    platform::PutInPlace(wav, result_.wavPath);
    Gone(wav);
    Progress(1.0);
    result_.end = End::Done;
    return result_;
}

bool Job::MakeVoices(bool second)
{
    const int voices = second ? 2 : 1;
    const std::int64_t limit = DataByteLimit();
    const std::int64_t expected[2] = {std::min(result_.length.samples[0], limit),
                                      second ? std::min(result_.length.samples[1], limit) : 0};
    raw_[0] = path::ChangeFileExt(result_.wavPath, ".dat");
    raw_[1] = path::ChangeFileExt(SecondVoiceWavName(request_.textPath), ".dat");
    platform::BinaryFile raw[2];
    std::optional<BytesSource> sources[2];
    std::optional<VoiceSamples> makers[2];
    for (int v = 0; v < voices; ++v) {
        raw[v].CreateWorking(raw_[v]);
        Made(raw_[v]);
        sources[v].emplace(*request_.text, [this] { return StopRequested(); });
        makers[v].emplace(*sources[v], result_.length.tempo, v == 1, [this] { return StopRequested(); }, limit);
    }
    if (request_.receiver) request_.receiver->Begin(voices, expected[0], expected[1]);
    const double total = static_cast<double>(std::max<std::int64_t>(expected[0] + expected[1], 1));
    std::vector<std::uint8_t> block(kBlockSize);
    try {
        for (bool going = true; going;) {
            if (StopRequested()) throw JobStopped{};
            going = false;
            for (int v = 0; v < voices; ++v) {
                if (makers[v]->Ended()) continue;
                const std::size_t got = makers[v]->Make(block.data(), block.size());
                if (got == 0) continue;
                going = true;
                raw[v].Write(block.data(), got);
                madeSamples_[v] += static_cast<std::int64_t>(got);
                if (request_.receiver) request_.receiver->Samples(v, block.data(), got);
            }
            // Wrapping and merging the voices takes the last part.
            Progress(0.9 * static_cast<double>(madeSamples_[0] + madeSamples_[1]) / total);
        }
        for (int v = 0; v < voices; ++v) raw[v].Close();
    } catch (...) {
        for (int v = 0; v < voices; ++v) raw[v].CloseQuietly();
        throw;
    }
    for (int v = 0; v < voices; ++v)
        if (makers[v]->Stopped()) return false;
    return true;
}

}  // namespace

std::vector<std::uint8_t> ReadTextFile(const std::string& p)
{
    platform::BinaryFile file;
    // Opening a pipe would wait for a writer: only a plain file is read.
    file.OpenReadPlain(p);
    std::vector<std::uint8_t> bytes;
    const std::int64_t size = file.Size();
    if (size > 0) bytes.reserve(static_cast<std::size_t>(size));
    std::uint8_t block[65536];
    while (const std::size_t got = file.Read(block, sizeof block)) bytes.insert(bytes.end(), block, block + got);
    file.Close();
    return bytes;
}

ConversionResult Convert(const ConversionRequest& request)
{
    // The samples are computed in the environment every job starts with;
    // the caller's is given back.
    std::fenv_t callers;
    std::fegetenv(&callers);
    SetFloatingPointDefaults();
    ConversionResult result = Job(request).Run();
    std::fesetenv(&callers);
    return result;
}

bool TextIsOutput(const std::string& textPath)
{
    // The real file's own name first: a link may give a text any name.
    const std::string real = platform::RealPath(textPath);
    if (!RefusedTextExtension(real, false, false).empty() || platform::IsWorkingFileName(path::FileNameOf(real)))
        return true;
    for (const std::string& out : JobFileNames(textPath))
        if (platform::SameFile(textPath, out)) return true;
    return false;
}

void SetFloatingPointDefaults()
{
    std::fesetround(FE_TONEAREST);
#if defined(__i386__) || defined(__x86_64__)
    // Extended precision, round to nearest, every exception masked.
    const unsigned short controlWord = 0x037F;
    __asm__ volatile("fldcw %0" : : "m"(controlWord));
#endif
}

}  // namespace pelmo
