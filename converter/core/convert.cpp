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

#include "midi.h"
#include "mld.h"
#include "mml_reader.h"
#include "output.h"
#include "pelmo_constants.h"
#include "progress.h"
#include "platform/codepage.h"
#include "platform/io.h"
#include "platform/paths.h"
#include "platform/single_player.h"
#include "roll.h"

namespace converter {

namespace {

namespace path = platform::path;

constexpr int kRate = pelmo::kSampleRate;
using pelmo::kMaxWavDataBytes;

// The text file as the reading rules' byte source.
class TextFileSource final : public pelmo::ByteSource {
public:
    explicit TextFileSource(const std::string& p) { reader_.Open(p); }
    bool Eof() override { return reader_.Eof(); }
    std::uint8_t Read() override { return reader_.Read(); }
    void Rewind() override { reader_.Rewind(); }

private:
    platform::TextReader reader_;
};

struct StopReading {};

std::string FileName(const std::string& p)
{
    const std::size_t at = path::LastDelimiter(p, path::kHostRules == path::Rules::Windows ? "\\:" : "/");
    return at == std::string::npos ? p : p.substr(at + 1);
}

std::string Plural(std::size_t n, const char* word)
{
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

void Pause()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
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

std::string WhyNoWav(const std::string& textPath, const std::string& wavPath, bool secondVoice)
{
    // The files the library writes: the voice's raw samples and WAV file,
    // and for a second voice its working files in the text's folder.
    std::vector<std::string> files = {wavPath, path::ChangeFileExt(wavPath, ".dat")};
    const std::string folder = path::FolderWithSeparator(textPath);
    if (secondVoice) {
        const std::string name = path::LowerAZ(FileName(wavPath));
        if (name == "zowavs.wav" || name == "zoplus.wav")
            return "the library merges the two voices through a working file of the same name";
        files.insert(files.end(), {folder + "zowavS.wav", folder + "zowavS.dat", folder + "zoplus.wav"});
    }
    for (const auto& f : files) {
        // Opening for writing changes nothing, and tells why writing fails.
        platform::BinaryFile probe;
        try {
            probe.OpenUpdate(f);
        } catch (const platform::EInOutError& e) {
            if (platform::IsNotFound(e.ErrorCode())) continue;
            return e.what();
        }
        if (!platform::FileExists(f)) return "\"" + f + "\" is no regular file";
    }
    // The folder: can a file be made and written there?
    // The probe is made new, so nothing under its name (a link) is touched.
    const std::string check = wavPath + ".check";
    try {
        platform::BinaryFile probe;
        if (!probe.CreateNew(check)) return "";
        try {
            const std::uint8_t byte = 0;
            probe.Write(&byte, 1);
            probe.Close();
        } catch (const platform::EInOutError&) {
            probe.CloseQuietly();
            platform::RemoveFile(check);
            throw;
        }
    } catch (const platform::EInOutError& e) {
        const std::string shown = folder.empty() ? "." : folder;
        return "cannot write in \"" + shown + "\": " + platform::SystemMessage(e.ErrorCode());
    }
    platform::RemoveFile(check);
    return "";
}

Outcome ConvertText(const Task& task, const Session& session)
{
    static const std::atomic<bool> kNever{false};
    const std::atomic<bool>& stop = session.stop ? *session.stop : kNever;
    auto stopRequested = [&] { return stop.load(); };
    bool failed = false;
    // message: the line for standard error; problem, where and reason: the
    // same for the window.
    auto fail = [&](Problem problem, const std::string& where, const std::string& reason, const std::string& message) {
        session.complain(message);
        session.Fail(problem, where, reason);
        failed = true;
        return Outcome::Failed;
    };
    auto failOnFile = [&](const platform::EInOutError& e, Problem problem = Problem::FileError) {
        return fail(problem, e.Path(), platform::SystemMessage(e.ErrorCode()), e.what());
    };
    auto stopped = [&] {
        session.Report([](Snapshot& s) { s.phase = Phase::Stopped; });
        return Outcome::Stopped;
    };
    auto say = [&](const std::string& line) {
        if (!task.quiet) session.say(line);
    };

    session.Report([&](Snapshot& s) {
        s.phase = Phase::Starting;
        s.title = task.title;
        s.play = task.play;
        s.wavPath.clear();
        s.converted = -1;
        s.playedSeconds = s.totalSeconds = 0;
        s.made = Made{};
        s.score.reset();
    });
    const std::string text = platform::AbsolutePath(task.textPath);
    if (text.empty())
        return fail(Problem::NoSuchFile, task.textPath, "no such file can be named",
                    "cannot use the path \"" + task.textPath + "\": no such file can be named");
    if (!platform::FileExists(text)) {
        try {
            platform::BinaryFile probe;
            probe.OpenRead(text);
        } catch (const platform::EInOutError& e) {
            return failOnFile(e, platform::IsNotFound(e.ErrorCode()) ? Problem::NoSuchFile : Problem::FileError);
        }
        return fail(Problem::NoSuchFile, text, "no regular file", "\"" + text + "\" is no regular file");
    }
    if (text.size() > 255)
        return fail(Problem::PathTooLong, text, "",
                    "the path is longer than 255 bytes, which the library cannot take: " + text);
    // No file the converter writes may take the text's own name.
    const std::string ext = path::LowerAZ(path::ExtractFileExt(text));
    if (ext == ".wav" || ext == ".dat" || (ext == ".mld" && task.mld) || (ext == ".mid" && task.midi))
        return fail(Problem::RefusedName, text, "",
                    "a file ending in \"" + ext + "\" is refused, so that it is never overwritten: " + text);
    const std::string wav = path::LowerPath(path::ChangeFileExt(text, ".wav"));
    const std::string mld = path::LowerPath(path::ChangeFileExt(text, ".mld"));
    const std::string mid = path::LowerPath(path::ChangeFileExt(text, ".mid"));
    session.Report([&](Snapshot& s) {
        s.phase = Phase::Converting;
        s.wavPath = wav;
    });

    // One run at a time for one WAV file: an older one (a player of the same
    // file, most likely) is ended before this one writes or plays anything.
    if (session.player) {
        try {
            switch (session.player->Take(wav, stopRequested)) {
            case platform::PlayerLock::Outcome::Taken: break;
            case platform::PlayerLock::Outcome::Cancelled: return stopped();
            case platform::PlayerLock::Outcome::HolderStuck:
                return fail(Problem::PlayerBusy, wav, "", "an older run for this WAV file does not end: " + wav);
            }
        } catch (const platform::EInOutError& e) {
            // Runs of the file may overlap; the conversion itself is unharmed.
            session.complain(std::string(e.what()) + "; an older player of " + wav + " is not ended");
        }
    }
    // How far the job has got, for whoever watches.
    std::optional<ConversionProgress> progress;
    if (session.status && session.status->Watched()) progress.emplace(text, wav);

    // The WAV file, by the library.  It reports nothing: a WAV file that
    // appeared or changed is the first sign of success, what it holds the
    // second.
    const Library& library = session.library;
    const std::int64_t before = platform::ModificationTime(wav);
    while (library.running() != 0) {
        if (stopRequested()) return stopped();
        Pause();
    }
    library.start(text.c_str());
    auto looked = std::chrono::steady_clock::now();
    while (library.running() != 0) {
        if (stopRequested()) library.stop();
        if (progress && std::chrono::steady_clock::now() - looked >= std::chrono::milliseconds(25)) {
            const double share = progress->Sample();
            session.Report([&](Snapshot& s) { s.converted = share; });
            looked = std::chrono::steady_clock::now();
        }
        Pause();
    }
    if (stopRequested()) return stopped();
    const std::int64_t after = platform::ModificationTime(wav);

    // The notes of the text, read once: the voices' lengths, the MLD
    // file's events and the MIDI file.
    namespace cp = platform::codepage;
    const std::string title = cp::Utf8ToSjis(task.title, true).value_or("?");
    const std::string author = cp::Utf8ToSjis(task.author, true).value_or("?");
    std::optional<MldBuilder> mldFile;
    if (task.mld) mldFile.emplace(title, author);
    std::unique_ptr<ReplacingFile> midiFile;
    std::unique_ptr<MidiWriter> midi;
    Failure midiFailure;
    std::string midiError;
    auto dropMidi = [&](Problem problem, const std::string& reason, const std::string& why) {
        midiFailure = {problem, mid, reason};
        midiError = why;
        midi.reset();
        midiFile.reset();
    };
    auto midiFileError = [&](const platform::EInOutError& e) {
        dropMidi(Problem::FileError, platform::SystemMessage(e.ErrorCode()), e.what());
    };
    if (task.midi) {
        try {
            midiFile = std::make_unique<ReplacingFile>(mid);
            midi = std::make_unique<MidiWriter>(*midiFile, title, author);
        } catch (const platform::EInOutError& e) {
            midiFileError(e);
        }
    }
    std::int64_t frames[2] = {0, 0};
    // The samples of each note length: the tempo is one for the whole text.
    std::array<std::int32_t, 101> samplesOfLength;
    samplesOfLength.fill(-1);
    pelmo::Melody melody;
    // The picture of the notes, for a window.
    std::shared_ptr<roll::Score> score;
    if (session.status && session.status->Watched()) score = std::make_shared<roll::Score>();
    try {
        TextFileSource source(text);
        melody = pelmo::ReadVoices(source, [&](int voice, const pelmo::Tone& tone) {
            if (stopRequested()) throw StopReading{};
            std::int32_t& samples = samplesOfLength[static_cast<std::size_t>(std::clamp(tone.length, 0, 100))];
            if (samples < 0) samples = pelmo::SampleCount(kRate, tone.lengthMs);
            frames[voice] += samples;
            if (score) score->Add(voice, tone);
            if (mldFile) mldFile->Add(voice, tone);
            if (!midi) return;
            try {
                midi->Add(voice, tone);
            } catch (const platform::EInOutError& e) {
                midiFileError(e);
            } catch (const std::length_error& e) {
                dropMidi(Problem::Other, e.what(), mid + ": " + e.what());
            }
        });
    } catch (const StopReading&) {
        return stopped();
    } catch (const platform::EInOutError& e) {
        // Without the notes nothing can be checked or written.
        return failOnFile(e);
    }
    const int voices = static_cast<int>(melody.voices.size());
    if (score) {
        score->Finish(melody.tempo, voices);
        session.Report([&](Snapshot& s) { s.score = score; });
    }
    const std::int64_t expected = std::max(frames[0], frames[1]);

    // The WAV file against the notes.
    std::optional<WavInfo> info;
    bool wavWhole = false;
    Made made;
    if (after < 0 || after == before) {
        std::string why = WhyNoWav(text, wav, false);
        if (why.empty()) why = "no reason found: is the disk full?";
        fail(Problem::NotWritten, wav, why, "no WAV file was made: " + wav + " (" + why + ")");
    } else if (!(info = ReadWav(wav, false))) {
        fail(Problem::NotWav, wav, "", "the written file is no complete WAV file: " + wav);
    } else if (const std::string wrong = CompareWav(*info, voices, expected); !wrong.empty()) {
        std::string why;
        if (expected * std::max(info->channels, 1) <= kMaxWavDataBytes)
            why = WhyNoWav(text, wav, info->channels < voices || voices == 2);
        const std::string reason = wrong + (why.empty() ? "" : " (" + why + ")");
        const Problem problem = info->channels < voices ? Problem::SecondVoice
                                : info->channels == voices && info->dataBytes / info->channels < expected
                                    ? Problem::CutShort
                                    : Problem::Other;
        fail(problem, wav, reason, wav + ": " + reason);
    } else {
        wavWhole = true;
        char line[128];
        std::snprintf(line, sizeof line, ": %s, %d-bit, %d Hz, %.2f s", info->channels == 2 ? "stereo" : "mono",
                      info->bits, info->rate, info->Seconds());
        say(wav + line);
        made.wav = wav;
        made.channels = info->channels;
        made.seconds = info->Seconds();
        made.wavBytes = platform::FileSize(wav);
    }

    // The MLD and MIDI files hold every note whatever became of the WAV file.
    if (mldFile) {
        try {
            ReplacingFile out(mld);
            mldFile->Write(out, melody.tempo);
            out.Commit();
            say(mld + ": " + Plural(melody.voices.size(), "voice") + ", " + Plural(mldFile->Notes(), "note"));
            made.mld = mld;
            made.voices = voices;
            made.notes = mldFile->Notes();
            made.mldBytes = platform::FileSize(mld);
        } catch (const platform::EInOutError& e) {
            failOnFile(e);
        } catch (const std::length_error& e) {
            fail(Problem::Other, mld, e.what(), mld + ": " + e.what());
        }
    }
    if (task.midi) {
        try {
            if (midi) {
                midi->Finish(melody.tempo, voices);
                midiFile->Commit();
                say(mid + ": " + Plural(melody.voices.size(), "voice") + ", " + Plural(midi->Notes(), "note"));
            }
        } catch (const platform::EInOutError& e) {
            midiFileError(e);
        } catch (const std::length_error& e) {
            dropMidi(Problem::Other, e.what(), mid + ": " + e.what());
        }
        if (!midi) fail(midiFailure.problem, midiFailure.path, midiFailure.reason, midiError);
    }
    if (wavWhole)
        session.Report([&](Snapshot& s) {
            s.phase = Phase::Made;
            s.converted = 1;
            s.made = made;
        });

    if (task.play && wavWhole) {
        std::optional<WavInfo> withSamples;
        try {
            withSamples = ReadWav(wav, true);
        } catch (const std::bad_alloc&) {
            // Up to 2 GiB of samples may not fit in memory (a 32-bit build).
            return fail(Problem::NoAudio, wav, "too long to hold in memory",
                        "cannot play " + wav + ": too long to hold in memory");
        }
        if (!withSamples) return fail(Problem::NotWav, wav, "", "the written file is no complete WAV file: " + wav);
        session.Report([&](Snapshot& s) {
            s.phase = Phase::Playing;
            s.playedSeconds = 0;
            s.totalSeconds = withSamples->Seconds();
        });
        PlayProgress played;
        if (session.status)
            played = [&](double seconds, double) { session.Report([&](Snapshot& s) { s.playedSeconds = seconds; }); };
        std::string error = "no audio output";
        if (!session.play || !session.play(*withSamples, stop, error, played)) {
            // The window's headline says that there is no audio output.
            const std::string prefix = "no audio output: ";
            fail(Problem::NoAudio, wav, error.rfind(prefix, 0) == 0 ? error.substr(prefix.size()) : error,
                 "cannot play " + wav + ": " + error);
        } else if (stopRequested()) {
            return stopped();
        }
    }
    return failed ? Outcome::Failed : Outcome::Converted;
}

}  // namespace converter
