#include "convert.h"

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

#include "conversion.h"
#include "file_checks.h"
#include "hearing.h"
#include "midi.h"
#include "mld.h"
#include "mml_reader.h"
#include "output.h"
#include "pelmo_constants.h"
#include "platform/codepage.h"
#include "platform/folder_lock.h"
#include "platform/io.h"
#include "platform/paths.h"
#include "platform/single_player.h"
#include "roll.h"
#include "text_names.h"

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

std::string Plural(std::size_t n, const char* word)
{
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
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
    // (Appended, not inserted: GCC 12 at -O3 warns falsely about inserts.)
    const std::string digits = std::to_string(std::llround(seconds));
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ' ';
        grouped += digits[i];
    }
    return grouped + " s";
}

std::string CompareWav(const WavInfo& wav, int voices, std::int64_t frames)
{
    if (wav.channels == 1 && voices == 2) return "the second voice could not be made; the WAV holds the first voice only";
    if (wav.channels != voices)
        return "the WAV holds " + Plural(static_cast<std::size_t>(std::max(wav.channels, 0)), "channel") +
               " where the text has " + Plural(static_cast<std::size_t>(voices), "voice");
    if (wav.rate != kRate || wav.bits != 8) return "the WAV holds no 8-bit 11025 Hz samples";
    const std::int64_t held = wav.dataBytes / wav.channels;
    if (held == frames) return "";
    std::string heldText = FormatDuration(held);
    std::string fullText = FormatDuration(frames);
    if (heldText == fullText) {
        heldText = Plural(static_cast<std::size_t>(held), "sample");
        fullText = Plural(static_cast<std::size_t>(frames), "sample");
    }
    if (held > frames) return "the WAV holds " + heldText + ", more than the " + fullText + " of the text";
    std::string m = "the WAV holds the first " + heldText + " of " + fullText;
    if (frames * wav.channels > kMaxWavDataBytes)
        m += ": the text is longer than a WAV file can hold (" + FormatDuration(kMaxWavDataBytes / wav.channels) +
             (wav.channels == 2 ? " of two voices)" : ")");
    return m;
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
    std::string message;

    void Drop(Problem problem, const std::string& reason, const std::string& why)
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
            Drop(Problem::FileError, e.Reason(), e.what());
        } catch (const std::length_error& e) {
            Drop(Problem::Other, e.what(), path + ": " + e.what());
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
        if (auto end = MakeWav()) return *end;
        OpenNoteFiles();
        if (auto end = ReadNotes()) return *end;
        CheckWav();
        // The MLD and MIDI files hold every note whatever became of the WAV
        // file, but a stopped run writes none.
        if (StopRequested()) return Stopped();
        FinishNoteFiles();
        ReportMade();
        if (auto end = Play()) return *end;
        return failed_ ? Outcome::Failed : Outcome::Converted;
    }

private:

    bool StopRequested() const { return stop_.load(); }
    void Say(const std::string& line) const
    {
        if (!task_.quiet) session_.say(line);
    }
    // message: the line for standard error; problem, where and reason: the
    // same for the window.
    Outcome Fail(Problem problem, const std::string& where, const std::string& reason, const std::string& message)
    {
        session_.complain(message);
        session_.Fail(problem, where, reason);
        failed_ = true;
        return Outcome::Failed;
    }
    Outcome FailOnFile(const platform::EInOutError& e, Problem problem = Problem::FileError)
    {
        return Fail(problem, e.Path(), e.Reason(), e.what());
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
    std::optional<Outcome> MakeWav();
    Outcome RefuseTooLong();
    void OpenNoteFiles();
    std::optional<Outcome> ReadNotes();
    void CheckWav();
    void FinishNoteFiles();
    void ReportMade();
    std::optional<Outcome> Play();
    bool WaitIsNamed();

    const Task& task_;
    const Session& session_;
    const std::atomic<bool>& stop_;
    bool failed_ = false;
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
        return Fail(Problem::NoSuchFile, task_.textPath, "no such file can be named",
                    "cannot use the path \"" + task_.textPath + "\": no such file can be named");
    // Nothing but a plain file is opened: a pipe would never answer.
    if (const TextProblem no = WhyNoText(text_); no.problem != Problem::None)
        return Fail(no.problem, text_, no.reason, no.message);
    if (text_.size() > 255)
        return Fail(Problem::PathTooLong, text_, "",
                    "the path is longer than 255 bytes, which the library cannot take: " + text_);
    // No file the converter or the library writes may be the text itself.
    if (const std::string why = WhyTextRefused(text_, task_.mld, task_.midi); !why.empty())
        return Fail(Problem::RefusedName, text_, "", why);
    wav_ = pelmo::WavName(text_);
    mld_ = pelmo::MadeFileName(text_, ".mld");
    mid_ = pelmo::MadeFileName(text_, ".mid");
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
            return Fail(Problem::PlayerBusy, wav_, "", "an older run for this WAV file does not end: " + wav_);
        }
    } catch (const platform::EInOutError& e) {
        // Runs of the file may overlap; the conversion itself is unharmed.
        session_.complain(std::string(e.what()) + "; an older player of " + wav_ + " is not ended");
    }
    return std::nullopt;
}

// The text, read once.
std::optional<Outcome> Conversion::ReadText()
{
    try {
        bytes_ = pelmo::ReadTextFile(text_);
    } catch (const platform::EInOutError& e) {
        return FailOnFile(e);
    } catch (const std::bad_alloc&) {
        return Fail(Problem::FileError, text_, "too large to hold in memory",
                    "cannot read " + text_ + ": too large to hold in memory");
    }
    return std::nullopt;
}

// The WAV file, by the library, which tells how it ended.  A text too long
// for a WAV file is refused before anything is made, and nothing else is
// written of it.
std::optional<Outcome> Conversion::MakeWav()
{
    pelmo::ConversionRequest request;
    request.textPath = text_;
    request.text = &bytes_;
    request.stopRequested = [this] { return StopRequested(); };
    request.refuseTooLong = true;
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
    if (session_.started) session_.started();
    result_ = pelmo::Convert(request);
    if (result_.end == pelmo::ConversionResult::End::Stopped) return Stopped();
    if (result_.tooLong) return RefuseTooLong();
    return std::nullopt;
}

// Tells, when another conversion holds the folder now, that this one waits
// for it: at the terminal and in the window.
bool Conversion::WaitIsNamed()
{
    const std::string folder = path::FolderOf(text_);
    if (!platform::FolderLock::Busy(folder)) return false;
    const std::string shown = folder.empty() ? "." : folder;
    if (!task_.quiet && session_.complain)
        session_.complain("waiting for another conversion in \"" + shown + "\" to end (Ctrl+C stops)");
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
            f.Drop(Problem::FileError, e.Reason(), e.what());
        }
    }
}

// The notes of the text, read once, handed to every output.
std::optional<Outcome> Conversion::ReadNotes()
{
    struct StopReading {};
    if (session_.status && session_.status->Watched()) score_ = std::make_shared<roll::Score>();
    try {
        pelmo::MemorySource source(bytes_.data(), bytes_.size());
        melody_ = pelmo::ReadVoices(source, [&](int voice, const pelmo::Tone& tone) {
            if (StopRequested()) throw StopReading{};
            length_.Add(voice, tone);
            if (score_) score_->Add(voice, tone);
            for (NoteFile& f : files_) f.Guard([&] { f.writer->Add(voice, tone); });
        });
    } catch (const StopReading&) {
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
        std::string why = result_.reason;
        Problem problem = Problem::NotWritten;
        if (result_.secondVoice) {
            problem = Problem::SecondVoice;
            why = "the second voice could not be made: " + why;
        }
        Fail(problem, wav_, why, "no WAV file was made: " + wav_ + " (" + why + ")");
        return;
    }
    WavInfo info;
    info.channels = result_.channels;
    info.rate = kRate;
    info.bits = pelmo::kSampleBits;
    info.dataBytes = static_cast<std::uint32_t>(result_.frames * result_.channels);
    if (const std::string wrong = CompareWav(info, voices, expected); !wrong.empty()) {
        const Problem problem = info.channels < voices ? Problem::SecondVoice
                                : info.channels == voices && result_.frames < expected ? Problem::CutShort
                                                                                       : Problem::Other;
        Fail(problem, wav_, wrong, wav_ + ": " + wrong);
        return;
    }
    wavWhole_ = true;
    char line[128];
    std::snprintf(line, sizeof line, ": %s, %d-bit, %d Hz, %.2f s", info.channels == 2 ? "stereo" : "mono", info.bits,
                  info.rate, info.Seconds());
    Say(wav_ + line);
    made_.wav = wav_;
    made_.channels = info.channels;
    made_.seconds = info.Seconds();
    made_.wavBytes = 44 + static_cast<std::int64_t>(info.dataBytes);
}

// A text whose WAV file would pass the size limit: nothing is made of it.
Outcome Conversion::RefuseTooLong()
{
    const pelmo::VoiceLengths& length = result_.length;
    const std::int64_t fits = result_.framesThatFit;
    auto japanese = [](std::int64_t frames) {
        std::string d = FormatDuration(frames);
        return d.substr(0, d.size() - 2) + " 秒";
    };
    const std::string reason = "曲の長さ " + japanese(length.Frames()) + (length.voices == 2 ? "（2声）" : "") +
                               "、WAVファイルに入るのは " + japanese(fits) + " まで";
    return Fail(Problem::TooLong, text_, reason,
                "the text is " + FormatDuration(length.Frames()) +
                    (length.voices == 2 ? " long in two voices, longer than a WAV file can hold ("
                                        : " long, longer than a WAV file can hold (") +
                    FormatDuration(fits) + "); nothing was made of " + text_);
}

// The MLD and MIDI files hold every note whatever became of the WAV file.
void Conversion::FinishNoteFiles()
{
    const std::size_t voices = melody_.voices.size();
    for (NoteFile& f : files_) {
        f.Guard([&] {
            f.writer->Finish(melody_);
            f.file->Commit();
            Say(f.path + ": " + Plural(voices, "voice") + ", " + Plural(f.writer->Notes(), "note"));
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
        s.phase = Phase::Made;
        s.converted = 1;
        s.made = made_;
    });
}

std::optional<Outcome> Conversion::Play()
{
    if (!task_.play || !wavWhole_) return std::nullopt;
    std::optional<WavInfo> withSamples;
    try {
        withSamples = ReadWav(wav_, true);
    } catch (const std::bad_alloc&) {
        // Up to 2 GiB of samples may not fit in memory (a 32-bit build).
        return Fail(Problem::NoAudio, wav_, "too long to hold in memory",
                    "cannot play " + wav_ + ": too long to hold in memory");
    }
    if (!withSamples) return Fail(Problem::NotWav, wav_, "", "the written file is no complete WAV file: " + wav_);
    PlayFrom from;
    try {
        if (task_.playFrom) from = StartFrom(bytes_, *task_.playFrom, *withSamples);
    } catch (const platform::EInOutError& e) {
        return FailOnFile(e);
    }
    session_.Report([&](Snapshot& s) {
        s.playingFrom = from.where;
        s.playingFromFrame = from.frame;
        s.phase = Phase::Playing;
        s.playedSeconds = 0;
        s.totalSeconds = withSamples->Seconds();
    });
    PlayProgress played;
    if (session_.status)
        played = [&](double seconds, double) { session_.Report([&](Snapshot& s) { s.playedSeconds = seconds; }); };
    std::string error = "no audio output";
    if (!session_.play || !session_.play(*withSamples, stop_, error, played)) {
        // The window's headline says that there is no audio output.
        const std::string prefix = "no audio output: ";
        Fail(Problem::NoAudio, wav_, error.rfind(prefix, 0) == 0 ? error.substr(prefix.size()) : error,
             "cannot play " + wav_ + ": " + error);
    } else if (StopRequested()) {
        return Stopped();
    }
    return std::nullopt;
}

}  // namespace

Outcome ConvertText(const Task& task, const Session& session)
{
    return Conversion(task, session).Run();
}

}  // namespace converter
