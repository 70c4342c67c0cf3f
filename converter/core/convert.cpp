#include "converter/core/convert.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "library/conversion.h"
#include "converter/core/file_checks.h"
#include "converter/core/play_start.h"
#include "formats/midi.h"
#include "formats/mld.h"
#include "mml/mml_reader.h"
#include "formats/output.h"
#include "mml/pelmo_constants.h"
#include "converter/core/playing.h"
#include "platform/codepage.h"
#include "platform/folder_handle.h"
#include "platform/folder_lock.h"
#include "platform/io.h"
#include "platform/paths.h"
#include "platform/single_player.h"
#include "converter/core/roll.h"
#include "mml/text_names.h"
#include "library/voice_samples.h"

namespace converter {

using formats::MidiWriter;
using formats::MldWriter;
using formats::ReplacingFile;
using formats::ToneSink;
using formats::WavLength;

namespace {

namespace path = platform::path;

constexpr int kRate = pelmo::kSampleRate;
using pelmo::kMaxWavDataBytes;

// A duration for a person: "2.50 s", "194 783 s".
Message Duration(std::int64_t frames)
{
    const std::string d = FormatDuration(frames);
    return Tr(N_("%s s"), {d.substr(0, d.size() - 2)});
}

}  // namespace

std::string FormatDuration(std::int64_t frames)
{
    const double seconds = static_cast<double>(frames) / kRate;
    char buf[64];
    if (seconds < 1000) {
        std::snprintf(buf, sizeof buf, "%.2f s", seconds);
        return buf;
    }
    // Whole seconds, the thousands set apart by blanks.
    return GroupedDigits(std::llround(seconds)) + " s";
}

std::string GroupedDigits(std::int64_t n)
{
    // (Appended, not inserted: GCC 12 at -O3 warns falsely about inserts.)
    const std::string digits = std::to_string(n);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ' ';
        grouped += digits[i];
    }
    return grouped;
}

Message CompareWav(const WavInfo& wav, int voices, std::int64_t frames)
{
    if (wav.channels == 1 && voices == 2) return Tr(N_("the second voice could not be made; the WAV holds the first voice only"));
    if (wav.channels != voices) {
        const auto channels = static_cast<unsigned long>(std::max(wav.channels, 0));
        return Tr(N_("the WAV holds %s where the text has %s"),
                  {TrN("%s channel", "%s channels", channels, {std::to_string(channels)}),
                   TrN("%s voice", "%s voices", static_cast<unsigned long>(voices), {std::to_string(voices)})});
    }
    if (wav.rate != kRate || wav.bits != 8) return Tr(N_("the WAV holds no 8-bit 11025 Hz samples"));
    const std::int64_t held = wav.dataBytes / wav.channels;
    if (held == frames) return {};
    Message heldText = Duration(held);
    Message fullText = Duration(frames);
    if (FormatDuration(held) == FormatDuration(frames)) {
        auto samples = [](std::int64_t n) {
            return TrN("%s sample", "%s samples", static_cast<unsigned long>(n), {std::to_string(n)});
        };
        heldText = samples(held);
        fullText = samples(frames);
    }
    if (held > frames) return Tr(N_("the WAV holds %s, more than the %s of the text"), {heldText, fullText});
    if (frames * wav.channels > kMaxWavDataBytes)
        return Tr(wav.channels == 2 ? N_("the WAV holds the first %s of %s: the text is longer than a WAV file can hold "
                                         "(%s of two voices)")
                                    : N_("the WAV holds the first %s of %s: the text is longer than a WAV file can hold "
                                         "(%s)"),
                  {heldText, fullText, Duration(kMaxWavDataBytes / wav.channels)});
    return Tr(N_("the WAV holds the first %s of %s"), {heldText, fullText});
}

namespace {

// A file made of the notes: its writer receives the tones as the text is
// read; a failure drops the file (its temporary file goes) and is told once
// the others have been written.
struct NoteFile {
    bool mld = false;  // the MLD file, else the MIDI file
    std::string path;
    std::unique_ptr<ReplacingFile> file;
    std::unique_ptr<ToneSink> writer;
    // Set when the file was dropped.
    std::optional<Failure> failure;
    Message message;

    void Drop(Problem problem, const Message& reason, const Message& why)
    {
        failure = Failure{problem, path, reason};
        message = why;
        writer.reset();
        file.reset();
    }
    // Runs a step of the writer; a failure drops the file.
    template <typename Step>
    void Guard(Step&& step)
    {
        if (!writer) return;
        try {
            step();
        } catch (const platform::EInOutError& e) {
            Drop(Problem::FileError, ReasonOf(e), FailureOf(e));
        } catch (const std::length_error&) {
            // The writers' one limit: more notes than the file can hold.
            const Message full = Tr(mld ? N_("the text holds more notes than an MLD file can hold")
                                        : N_("the text holds more notes than a MIDI file can hold"));
            Drop(Problem::Other, full, Tr(N_("%s: %s"), {path, full}));
        }
    }
};

// One text converted, step by step over one state.  Each step that can end
// the run gives its outcome; every failure goes through Fail.
class Conversion {
public:
    Conversion(const Task& task, const Session& session)
        : task_(task), session_(session), stop_(session.StopFlag())
    {
    }

    Outcome Run()
    {
        Start();
        if (auto end = CheckText()) return *end;
        if (auto end = ReadText()) return *end;
        if (auto end = TakePlayer()) return *end;
        if (auto end = CheckLength()) return *end;
        if (task_.play) PreparePlaying();
        OpenNoteFiles();
        if (auto end = ReadNotes()) return *end;
        // Playing, when asked for, starts as soon as the library makes the
        // WAV file's samples, and goes on while the files are finished.
        if (auto end = MakeWav()) return *end;
        CheckWav();
        // The MLD and MIDI files hold every note whatever became of the WAV
        // file, but a stopped run writes none, nor one whose sound failed.
        if (StopRequested()) return Stopped();
        if (playing_ && playing_->SoundFailed()) return *FinishPlaying();
        FinishNoteFiles();
        ReportMade();
        if (auto end = FinishPlaying()) return *end;
        return failed_ ? Outcome::Failed : Outcome::Converted;
    }

private:

    bool StopRequested() const { return stop_.load(); }
    void Say(const Message& line) const
    {
        if (!task_.quiet) session_.say(line.Said());
    }
    // message: the line for standard error; problem, where and reason: the
    // same for the window.
    Outcome Fail(Problem problem, const std::string& where, const Message& reason, const Message& message)
    {
        session_.complain(message.Said());
        session_.Fail(problem, where, reason);
        failed_ = true;
        return Outcome::Failed;
    }
    Outcome FailOnFile(const platform::EInOutError& e, Problem problem = Problem::FileError)
    {
        return Fail(problem, e.Path(), ReasonOf(e), FailureOf(e));
    }
    Outcome Stopped() const
    {
        session_.Report([](Snapshot& s) { s.phase = Phase::Stopped; });
        return Outcome::Stopped;
    }

    void Start();
    std::optional<Outcome> CheckText();
    std::optional<Outcome> ReadText();
    std::optional<Outcome> TakePlayer();
    std::optional<Outcome> CheckLength();
    std::optional<Outcome> MakeWav();
    Outcome RefuseTooLong(const pelmo::VoiceLengths& length, std::int64_t fits);
    Outcome RefuseTooLarge(std::int64_t size);
    void OpenNoteFiles();
    std::optional<Outcome> ReadNotes();
    void PreparePlaying();
    void StartPlaying();
    void CheckWav();
    Message LibraryReason() const;
    void FinishNoteFiles();
    void ReportMade();
    std::optional<Outcome> FinishPlaying();
    bool WaitIsNamed();

    const Task& task_;
    const Session& session_;
    const std::atomic<bool>& stop_;
    bool failed_ = false;
    // The text's folder, held open from before the text is read until the
    // last file made in it has its name (declared before them, it is closed
    // after them).
    platform::FolderHandle folder_;
    // The text and the files made of it.
    std::string text_, wav_, mld_, mid_;
    // The text's bytes, read once: every output is made of them.
    std::vector<std::uint8_t> bytes_;
    // How the library's conversion ended.
    pelmo::ConversionResult result_;
    // What the notes make: the WAV file's length, the MLD and MIDI files.
    WavLength length_;
    std::vector<NoteFile> files_;
    pelmo::Melody melody_;
    // The picture of the notes, for a window.
    std::shared_ptr<roll::Score> score_;
    bool wavWhole_ = false;
    Made made_;
    // The sound, from when the library starts making samples, and where in
    // the text it starts.
    std::unique_ptr<Playing> playing_;
    PlayStart start_;
};

void Conversion::Start()
{
    session_.Report([&](Snapshot& s) {
        s.phase = Phase::Starting;
        s.title = task_.title;
        s.play = task_.play;
        s.wavPath.clear();
        s.converted = -1;
        s.playedSeconds = s.totalSeconds = 0;
        s.playingFrom.clear();
        s.playingFromFrame = 0;
        s.made = Made{};
        s.score.reset();
    });
}

std::optional<Outcome> Conversion::CheckText()
{
    text_ = platform::AbsolutePath(task_.textPath);
    if (text_.empty())
        return Fail(Problem::NoSuchFile, task_.textPath, Tr(N_("no such file can be named")),
                    Tr(N_("cannot use the path \"%s\": no such file can be named"), {task_.textPath}));
    // From here on every step in the text's folder, the text's reading
    // first, goes through one open handle of it: a folder renamed, swapped
    // or replaced by a link meanwhile can only make the run fail.
    const std::string folder = path::FolderOf(text_);
    const int folderError = folder_.TryOpen(folder);
    // Nothing but a plain file is opened: a pipe would never answer.
    if (const TextProblem no = WhyNoText(text_); no.problem != Problem::None)
        return Fail(no.problem, text_, no.reason, no.message);
    if (folderError != 0)
        return FailOnFile(platform::EInOutError(folderError, folder.empty() ? "." : folder, "cannot open"));
    if (text_.size() > 255)
        return Fail(Problem::PathTooLong, text_, {},
                    Tr(N_("the path is longer than 255 bytes, which the library cannot take: %s"), {text_}));
    // No file the converter or the library writes may be the text itself.
    if (const Message why = WhyTextRefused(text_, task_.mld, task_.midi); !why.empty())
        return Fail(Problem::RefusedName, text_, {}, why);
    wav_ = pelmo::WavName(text_);
    mld_ = pelmo::MadeFileName(text_, ".mld");
    mid_ = pelmo::MadeFileName(text_, ".mid");
    // An output's name may hold only a plain file (or a link, which is
    // replaced): a folder, a pipe or a device there is refused before
    // anything is written.
    for (const auto& [wanted, out] : {std::pair{true, &wav_}, std::pair{task_.mld, &mld_}, std::pair{task_.midi, &mid_}})
        if (wanted && platform::NameHoldsNoPlainFile(*out))
            return Fail(Problem::RefusedName, *out, Tr(N_("no regular file")),
                        Tr(N_("\"%s\" is no regular file"), {*out}));
    session_.Report([&](Snapshot& s) {
        s.phase = Phase::Converting;
        s.wavPath = wav_;
    });
    return std::nullopt;
}

// One run at a time for one WAV file: an older one (a player of the same
// file, most likely) is ended before this one writes or plays anything.
std::optional<Outcome> Conversion::TakePlayer()
{
    if (!session_.player) return std::nullopt;
    try {
        switch (session_.player->Take(wav_, [&] { return StopRequested(); })) {
        case platform::PlayerLock::Outcome::Taken: break;
        case platform::PlayerLock::Outcome::Cancelled: return Stopped();
        case platform::PlayerLock::Outcome::HolderStuck:
            return Fail(Problem::PlayerBusy, wav_, {}, Tr(N_("an older run for this WAV file does not end: %s"), {wav_}));
        }
    } catch (const platform::EInOutError& e) {
        // Runs of the file may overlap; the conversion itself is unharmed.
        session_.complain(Tr(N_("%s; an older player of %s is not ended"), {FailureOf(e), wav_}).Said());
    }
    return std::nullopt;
}

// The text, read once.  A text larger than the editor takes is refused
// before a byte of it is read; a stop ends the reading between blocks.
std::optional<Outcome> Conversion::ReadText()
{
    constexpr std::size_t kBlock = 1 << 20;
    try {
        platform::BinaryFile file;
        // Opening a pipe would wait for a writer: only a plain file is read.
        file.OpenReadPlain(text_);
        const std::int64_t size = file.Size();
        if (size > pelmo::kLargestTextBytes) return RefuseTooLarge(size);
        // As large as it was when measured: what grows meanwhile is not
        // read.  The room is only reserved: filling it block by block keeps
        // the time between two looks at a stop short.
        const std::size_t whole = static_cast<std::size_t>(size);
        bytes_.clear();
        bytes_.reserve(whole);
        std::vector<std::uint8_t> block(kBlock);
        while (bytes_.size() < whole) {
            if (StopRequested()) return Stopped();
            const std::size_t n = file.Read(block.data(), std::min(kBlock, whole - bytes_.size()));
            if (n == 0) break;
            bytes_.insert(bytes_.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
        }
        file.Close();
    } catch (const platform::EInOutError& e) {
        return FailOnFile(e);
    } catch (const std::bad_alloc&) {
        return Fail(Problem::FileError, text_, Tr(N_("too large to hold in memory")),
                    Tr(N_("cannot read %s: too large to hold in memory"), {text_}));
    }
    return std::nullopt;
}

// A text too long for a WAV file is refused before anything is made, and
// nothing else is written of it: the reading rules tell its length at once.
std::optional<Outcome> Conversion::CheckLength()
{
    pelmo::BytesSource source(bytes_, [this] { return StopRequested(); });
    pelmo::VoiceLengths length;
    try {
        length = pelmo::MeasureVoices(source);
    } catch (const pelmo::ReadingStopped&) {
        return Stopped();
    }
    const std::int64_t limit = std::min(task_.wavDataLimit, kMaxWavDataBytes);
    if (length.DataBytes() <= limit) return std::nullopt;
    return RefuseTooLong(length, limit / length.voices);
}

// The WAV file, by the library, which tells how it ended.  With play, the
// sound starts once the library has begun to make the samples: after any
// wait for another conversion in the folder, and never for a text it refuses.
std::optional<Outcome> Conversion::MakeWav()
{
    pelmo::ConversionRequest request;
    request.textPath = text_;
    request.text = &bytes_;
    // A sound that fails stops the files too: a failure during -p leaves
    // the files from before as they were, as a stop does.
    request.stopRequested = [this] { return StopRequested() || (playing_ && playing_->SoundFailed()); };
    request.refuseTooLong = true;
    request.dataByteLimit = task_.wavDataLimit;
    struct StartsPlaying final : pelmo::SampleReceiver {
        Conversion* conversion;
        explicit StartsPlaying(Conversion* c) : conversion(c) {}
        void Begin(int, std::int64_t, std::int64_t) override { conversion->StartPlaying(); }
        void Samples(int, const std::uint8_t*, std::size_t) override {}
    } startsPlaying(this);
    if (playing_) request.receiver = &startsPlaying;
    // Another conversion of the user's in the folder goes first: the wait is
    // named, and a stop ends it.  The first share made ends the wait.
    bool waiting = WaitIsNamed();
    auto looked = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    if (session_.status && session_.status->Watched())
        request.progress = [&](double share) {
            const auto now = std::chrono::steady_clock::now();
            if (!waiting && share < 1 && now - looked < std::chrono::milliseconds(25)) return;
            looked = now;
            waiting = false;
            session_.Report([&](Snapshot& s) {
                s.converted = share;
                s.waitingFor.clear();
            });
        };
    if (session_.started && !playing_) session_.started();
    result_ = pelmo::Convert(request);
    // A failed conversion silences what it was playing.
    if (playing_ && result_.end != pelmo::ConversionResult::End::Done) playing_->Fail(result_.reason);
    if (result_.end == pelmo::ConversionResult::End::Stopped && !StopRequested() && playing_) {
        if (auto failed = FinishPlaying()) return *failed;
    }
    if (result_.end == pelmo::ConversionResult::End::Stopped) return Stopped();
    if (result_.tooLong) return RefuseTooLong(result_.length, result_.framesThatFit);
    return std::nullopt;
}

// The text's frames from where playing starts, made on a thread of their
// own and played on another once the library has begun.  The sound output
// gets ready meanwhile.
void Conversion::PreparePlaying()
{
    if (task_.playFrom) start_ = FindPlayStart(bytes_, *task_.playFrom);
    const PlayProgress progress = [this](double seconds, double) {
        session_.Report([&](Snapshot& s) { s.playedSeconds = seconds; });
    };
    const Player play = session_.play ? Player(session_.play) : Player();
    playing_ = std::make_unique<Playing>(bytes_, start_.frame, stop_, play, session_.status ? progress : PlayProgress());
    if (session_.started) session_.started();
}

// The library has begun to make the WAV file: the sound starts.
void Conversion::StartPlaying()
{
    if (!playing_) return;
    session_.Report([&](Snapshot& s) {
        s.playingFrom = task_.playFrom ? FromWhere(start_) : "";
        s.playingFromFrame = start_.frame;
        s.phase = Phase::Playing;
        s.playedSeconds = 0;
        s.totalSeconds = playing_->Seconds();
    });
    // The library goes on once the sound has started, or has kept it
    // waiting long enough (a sound output that is slow to get ready).
    playing_->Go(std::chrono::milliseconds(200));
}

// Tells, when another conversion holds the folder now, that this one waits
// for it: at the terminal and in the window.
bool Conversion::WaitIsNamed()
{
    const std::string folder = path::FolderOf(text_);
    if (!platform::FolderLock::Busy(folder)) return false;
    const std::string shown = folder.empty() ? "." : folder;
    if (!task_.quiet && session_.complain)
        session_.complain(Tr(N_("waiting for another conversion in \"%s\" to end (Ctrl+C stops)"), {shown}).Said());
    session_.Report([&](Snapshot& s) { s.waitingFor = shown; });
    return true;
}

// The MLD and MIDI files, each written under a temporary name until it is
// whole.
void Conversion::OpenNoteFiles()
{
    namespace cp = platform::codepage;
    const std::string title = cp::Utf8ToSjis(task_.title, true).value_or("?");
    const std::string author = cp::Utf8ToSjis(task_.author, true).value_or("?");
    if (task_.mld) files_.push_back({true, mld_, nullptr, nullptr, std::nullopt, {}});
    if (task_.midi) files_.push_back({false, mid_, nullptr, nullptr, std::nullopt, {}});
    for (NoteFile& f : files_) {
        try {
            f.file = std::make_unique<ReplacingFile>(f.path);
            if (f.mld)
                f.writer = std::make_unique<MldWriter>(*f.file, title, author);
            else
                f.writer = std::make_unique<MidiWriter>(*f.file, title, author);
        } catch (const platform::EInOutError& e) {
            f.Drop(Problem::FileError, ReasonOf(e), FailureOf(e));
        }
    }
}

// The notes of the text, read once, handed to every output.
std::optional<Outcome> Conversion::ReadNotes()
{
    struct StopReading {};
    if (session_.status && session_.status->Watched()) score_ = std::make_shared<roll::Score>();
    try {
        // Read in place, a stop looked for as the bytes go by.
        pelmo::BytesSource source(bytes_, [this] { return StopRequested(); });
        melody_ = pelmo::ReadVoices(source, [&](int voice, const pelmo::Tone& tone) {
            if (StopRequested()) throw StopReading{};
            length_.Add(voice, tone);
            if (score_) score_->Add(voice, tone);
            for (NoteFile& f : files_) f.Guard([&] { f.writer->Add(voice, tone); });
        });
    } catch (const StopReading&) {
        return Stopped();
    } catch (const pelmo::ReadingStopped&) {
        return Stopped();
    } catch (const platform::EInOutError& e) {
        // Without the notes nothing can be checked or written.
        return FailOnFile(e);
    }
    length_.Finish(melody_);
    if (score_) {
        score_->Finish(melody_.tempo, static_cast<int>(melody_.voices.size()));
        session_.Report([&](Snapshot& s) { s.score = score_; });
    }
    return std::nullopt;
}

// What became of the WAV file, as the library tells it, against the notes.
void Conversion::CheckWav()
{
    using End = pelmo::ConversionResult::End;
    const int voices = static_cast<int>(melody_.voices.size());
    const std::int64_t expected = length_.Frames();
    if (result_.end != End::Done) {
        Message why = LibraryReason();
        Problem problem = Problem::NotWritten;
        if (result_.secondVoice) {
            problem = Problem::SecondVoice;
            why = Tr(N_("the second voice could not be made: %s"), {why});
        }
        Fail(problem, wav_, why, Tr(N_("no WAV file was made: %s (%s)"), {wav_, why}));
        return;
    }
    WavInfo info;
    info.channels = result_.channels;
    info.rate = kRate;
    info.bits = pelmo::kSampleBits;
    info.dataBytes = static_cast<std::uint32_t>(result_.frames * result_.channels);
    if (const Message wrong = CompareWav(info, voices, expected); !wrong.empty()) {
        const Problem problem = info.channels < voices ? Problem::SecondVoice
                                : info.channels == voices && result_.frames < expected ? Problem::CutShort
                                                                                       : Problem::Other;
        Fail(problem, wav_, wrong, Tr(N_("%s: %s"), {wav_, wrong}));
        return;
    }
    wavWhole_ = true;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", info.Seconds());
    Say(Tr(info.channels == 2 ? N_("%s: stereo, %s-bit, %s Hz, %s s") : N_("%s: mono, %s-bit, %s Hz, %s s"),
           {wav_, std::to_string(info.bits), std::to_string(info.rate), seconds}));
    made_.wav = wav_;
    made_.channels = info.channels;
    made_.seconds = info.Seconds();
    made_.wavBytes = 44 + static_cast<std::int64_t>(info.dataBytes);
}

Message Conversion::LibraryReason() const
{
    return ReasonOf(result_);
}

// A text whose WAV file would pass the size limit: nothing is made of it.
Outcome Conversion::RefuseTooLong(const pelmo::VoiceLengths& length, std::int64_t fits)
{
    const Message reason =
        Tr(length.voices == 2 ? N_("the piece is %s long in two voices; a WAV file holds %s at most")
                              : N_("the piece is %s long; a WAV file holds %s at most"),
           {Duration(length.Frames()), Duration(fits)});
    return Fail(Problem::TooLong, text_, reason,
                Tr(length.voices == 2 ? N_("the text is %s long in two voices, longer than a WAV file can hold (%s); "
                                           "nothing was made of %s")
                                      : N_("the text is %s long, longer than a WAV file can hold (%s); nothing was "
                                           "made of %s"),
                   {Duration(length.Frames()), Duration(fits), text_}));
}

Outcome Conversion::RefuseTooLarge(std::int64_t size)
{
    const std::string bytes = GroupedDigits(size), largest = GroupedDigits(pelmo::kLargestTextBytes);
    return Fail(Problem::TooLong, text_, Tr(N_("the text is %s bytes; a text may have %s bytes at most"), {bytes, largest}),
                Tr(N_("the text is %s bytes, larger than a text may be (%s bytes); nothing was made of %s"),
                   {bytes, largest, text_}));
}

// The MLD and MIDI files hold every note whatever became of the WAV file.
void Conversion::FinishNoteFiles()
{
    const std::size_t voices = melody_.voices.size();
    for (NoteFile& f : files_) {
        f.Guard([&] {
            f.writer->Finish(melody_);
            f.file->Commit();
            Say(Tr(N_("%s: %s, %s"), {f.path, TrN("%s voice", "%s voices", voices, {std::to_string(voices)}),
                                      TrN("%s note", "%s notes", f.writer->Notes(),
                                          {std::to_string(f.writer->Notes())})}));
            if (!f.mld) return;
            made_.mld = mld_;
            made_.voices = static_cast<int>(voices);
            made_.notes = f.writer->Notes();
            made_.mldBytes = platform::FileSize(mld_);
        });
        if (f.failure) Fail(f.failure->problem, f.failure->path, f.failure->reason, f.message);
    }
}

void Conversion::ReportMade()
{
    if (!wavWhole_) return;
    session_.Report([&](Snapshot& s) {
        // While it plays, the window goes on showing the time played.
        if (!playing_ || s.phase != Phase::Playing) s.phase = Phase::Made;
        s.converted = 1;
        s.made = made_;
    });
}

// Playing goes on to its end (or a stop) once the files are made.
std::optional<Outcome> Conversion::FinishPlaying()
{
    if (!playing_) return std::nullopt;
    PlayFailure failure;
    if (!playing_->Wait(failure)) {
        // The window's headline says whether there was no audio output or
        // it failed while it played.
        return Fail(failure.noOutput ? Problem::NoAudio : Problem::SoundFailed, wav_, failure.why,
                    Tr(N_("cannot play %s: %s"), {wav_, failure.Told()}));
    } else if (StopRequested()) {
        return Stopped();
    }
    return std::nullopt;
}

}  // namespace

Message ReasonOf(const pelmo::ConversionResult& result)
{
    if (!result.why.empty()) return MessageOf(result.why);
    // A file's failure: what failed on which file, and the system's words.
    if (result.end == pelmo::ConversionResult::End::FileError && !result.action.empty())
        return FailureOf(result.code != 0 ? platform::EInOutError(result.code, result.path, result.action)
                                          : platform::EInOutError(result.kind, result.path, result.action));
    return Message(result.reason);
}

Outcome ConvertText(const Task& task, const Session& session)
{
    return Conversion(task, session).Run();
}

}  // namespace converter
