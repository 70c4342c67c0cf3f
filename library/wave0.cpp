#include "wave0.h"

#include <cfenv>

#include "job.h"
#include "mml_reader.h"
#include "platform/folder_lock.h"
#include "platform/io.h"
#include "platform/paths.h"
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
    return path::LowerPath(path::ChangeFileExt(textPath, ".wav"));
}

std::string SecondVoiceWavName(const std::string& textPath)
{
    return path::FolderWithSeparator(textPath) + "zowavS.wav";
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
            try {
                ConvertVoice(TextPath, 1);
            } catch (...) {
                // A failed job ends quietly; it has removed what it made.
                AbandonRaw();
            }
        }
    }
    EndJob(this);
}

void Twave::ConvertVoice(const std::string& textPath, int mode)
{
    voiceWritten_ = false;
    if (!platform::FileExists(textPath)) return;
    const std::string wavName = mode == 1 ? FirstVoiceWavName(textPath) : SecondVoiceWavName(textPath);
    const std::string ext = path::LowerAZ(path::ExtractFileExt(textPath));
    if (ext == ".dat" || ext == ".wav") return;
    const std::string rawName = path::ChangeFileExt(wavName, ".dat");

    TextFileSource text(textPath);
    VoiceReader reader(text, [this] { return Terminated(); });
    const std::int32_t tempo = reader.PreScanTempo();
    // A stop before the first voice is begun writes nothing.
    if (mode == 1 && reader.Stopped()) return;

    OpenRaw(rawName);
    bool secondVoice = false;
    try {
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
        RawToWav(rawName, kSampleRate, 8, 1);
    } catch (...) {
        AbandonRaw();
        platform::RemoveFile(rawName);
        throw;
    }
    platform::RemoveFile(rawName);
    voiceWritten_ = true;

    if (mode == 1 && secondVoice && !Terminated()) SecondVoiceAndMerge(textPath, wavName);
}

void Twave::SecondVoiceAndMerge(const std::string& textPath, const std::string& firstWav)
{
    const std::string secondWav = SecondVoiceWavName(textPath);
    const std::string merged = MergeTempPath(firstWav);
    // A first voice that lies under one of the fixed working names of its
    // folder would be overwritten or merged into itself: it stays mono.
    const std::string low = path::LowerAZ(firstWav);
    if (low == path::LowerAZ(secondWav) || low == path::LowerAZ(merged)) return;

    ConvertVoice(textPath, 2);
    // Only a second voice's file that this job wrote is removed.
    if (!voiceWritten_) return;
    try {
        MixToStereo(firstWav, secondWav);
    } catch (...) {
        platform::RemoveFile(secondWav);
        throw;
    }
    platform::RemoveFile(secondWav);
}

}  // namespace pelmo
