#include "wave0.h"

#include <cfenv>

#include "job.h"
#include "mml_reader.h"
#include "platform/folder_lock.h"
#include "platform/io.h"
#include "platform/paths.h"
#include "platform/working_files.h"
#include "text_names.h"
#include "zosound0.h"

namespace pelmo {

namespace path = platform::path;

namespace {

// The text file, read through a buffer, as the interpreter's byte source.
class TextFileSource final : public ByteSource {
public:
    explicit TextFileSource(const std::string& p) { reader_.Open(p); }
    bool Eof() override { return reader_.Eof(); }
    std::uint8_t Read() override { return reader_.Read(); }
    void Rewind() override { reader_.Rewind(); }
    void Close() { reader_.Close(); }

private:
    platform::TextReader reader_;
};

}  // namespace

std::string FirstVoiceWavName(const std::string& textPath)
{
    return MadeFileName(textPath, ".wav");
}

std::string SecondVoiceWavName(const std::string& textPath)
{
    return path::FolderWithSeparator(textPath) + kSecondVoiceWav;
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

Twave::Twave(const std::string& path)
{
    JobRunning.store(1);
    TextPath = path;
    FreeOnTerminate = true;
}

void Twave::Execute()
{
    SetFloatingPointDefaults();
    {
        // One job at a time in a folder, also across processes: the lock is
        // held from before the first working file is made until the last one
        // is gone.  A stop request ends the wait, and nothing is touched.
        platform::FolderLock folder;
        if (folder.Acquire(path::FolderOf(TextPath), [this] { return Terminated(); })) {
            // What killed jobs left in the folder goes first.
            platform::RemoveLeftovers(path::FolderWithSeparator(TextPath));
            try {
                ConvertVoice(TextPath, 1);
            } catch (...) {
                // A failed or stopped job ends quietly.
                AbandonRaw();
            }
            RemoveMade();
        }
    }
    EndJob(this);
}

void Twave::Gone(const std::string& file)
{
    std::erase(made_, file);
}

void Twave::RemoveMade() noexcept
{
    for (const auto& file : made_) platform::RemoveFile(file);
    made_.clear();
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

std::string Twave::ConvertVoice(const std::string& textPath, int mode)
{
    if (!platform::FileExists(textPath)) return {};
    const std::string wavName = mode == 1 ? FirstVoiceWavName(textPath) : SecondVoiceWavName(textPath);
    if (!RefusedTextExtension(textPath, false, false).empty()) return {};
    if (mode == 1 && TextIsOutput(textPath)) return {};
    const std::string rawName = path::ChangeFileExt(wavName, ".dat");

    TextFileSource text(textPath);
    VoiceReader reader(text, [this] { return Terminated(); });
    const std::int32_t tempo = reader.PreScanTempo();
    // A stopped job makes nothing more.
    if (reader.Stopped()) return {};

    OpenRaw(rawName);
    Made(rawName);
    bool secondVoice = false;
    reader.Start(tempo, mode == 2);
    float phase = 0.0f;
    Tone tone;
    for (;;) {
        const VoiceReader::Step step = reader.Next(tone);
        if (step == VoiceReader::Step::End) break;
        if (step == VoiceReader::Step::SecondVoice) {
            secondVoice = mode == 1;
            break;
        }
        phase = MakeTone(kSampleRate, tone.frequency, tone.lengthMs, tone.volume, tone.isNote ? 1 : 0, phase);
        if (RawFileFull()) break;
    }
    text.Close();
    CloseRaw();
    if (reader.Stopped()) return {};
    const std::string voiceWav = WrapRaw(rawName, kSampleRate, 8, 1, [this] { return Terminated(); });
    if (voiceWav.empty()) return {};
    Made(voiceWav);
    platform::RemoveFile(rawName);
    Gone(rawName);
    if (mode == 2) return voiceWav;
    // Nothing takes the WAV name before the file is whole: a second voice
    // is merged into the first one's working file first.
    if (secondVoice && !SecondVoiceAndMerge(textPath, voiceWav, wavName)) return {};
    if (Terminated()) return {};
    PutInPlace(voiceWav, wavName);
    Gone(voiceWav);
    return {};
}

bool Twave::SecondVoiceAndMerge(const std::string& textPath, const std::string& firstWav, const std::string& wavName)
{
    const std::string secondWav = SecondVoiceWavName(textPath);
    // A WAV name that is one of the fixed working names of its folder would
    // be taken by a working file: such a text gets no WAV file.
    if (path::SameName(wavName, secondWav) || path::SameName(wavName, MergeTempPath(wavName))) return false;

    const std::string voiceWav = ConvertVoice(textPath, 2);
    if (voiceWav.empty()) return false;
    TakeWorkingName(voiceWav, secondWav);
    Gone(voiceWav);
    Made(secondWav);
    const bool merged = MixToStereo(firstWav, secondWav, [this] { return Terminated(); });
    platform::RemoveFile(secondWav);
    Gone(secondWav);
    return merged;
}

}  // namespace pelmo
