// The ringtone (MFi, ".mld") file the converter writes beside the WAV file:
// the same melody, every voice in one track, with the title and author.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mml/mml_reader.h"
#include "formats/output.h"
#include "formats/tone_sink.h"

namespace formats {

using pelmo::Melody;

// The timebase (ticks per quarter note) and tempo byte that give exactly two
// ticks per length step at MML tempo t: tempo * timebase = 192 * t.
struct MfiTempo {
    int timebaseCode;  // 0 to 4 for 6, 12, 24, 48, 96
    int timebase;
    int tempo;         // 20 to 255
};
MfiTempo TempoFor(int mmlTempo);

// The MFi key (0 to 62, 24 is A4) of the note nearest to a frequency.
int KeyFor(int frequency);

// The title and author as they fit the header, whose 16-bit length counts
// every information chunk: together at most kMaxInfoText bytes, each cut at
// a Shift-JIS character boundary.  The title keeps at least half the room,
// or all it needs; the author has the rest.
inline constexpr std::size_t kMaxInfoText = 0xFFFF - 3 - (6 + 4) - (6 + 1) - (6 + 2) - 6 - 6;
void FitInfo(std::string& title, std::string& author);

// The file built from tones handed over while a text is read.  A note holds
// three bytes here (a volume change four more); everything else is worked
// out when the file is written.
class MldBuilder {
public:
    // title and author are Shift-JIS bytes; they are cut to fit (FitInfo).
    MldBuilder(std::string title, std::string author);
    ~MldBuilder();
    MldBuilder(const MldBuilder&) = delete;
    MldBuilder& operator=(const MldBuilder&) = delete;

    // The tones of each voice in order; voices beyond the fourth are dropped.
    void Add(int voice, const pelmo::Tone& tone);
    std::size_t Notes() const { return notes_; }

    // The whole file at MML tempo mmlTempo.  Raises std::length_error, before
    // anything is put, when it would exceed maxFileBytes (what the 32-bit size
    // fields can state; tests lower it).
    void Write(Sink& out, int mmlTempo) const;
    void SetMaxFileBytes(std::uint64_t bytes) { maxFileBytes_ = bytes; }
    static constexpr std::uint64_t kMaxFileBytes = 0xFFFFFFFFull + 8;

private:
    struct Voice;
    void WriteTrack(Sink& out, int mmlTempo) const;

    std::string title_, author_;
    std::vector<std::unique_ptr<Voice>> voices_;
    std::size_t notes_ = 0;
    std::uint64_t maxFileBytes_ = kMaxFileBytes;
};

// The file as an output of the conversion: the tones go to an MldBuilder,
// and the text's end writes the whole file to out.
class MldWriter final : public ToneSink {
public:
    MldWriter(Sink& out, std::string title, std::string author)
        : out_(out), builder_(std::move(title), std::move(author))
    {
    }
    void Add(int voice, const pelmo::Tone& tone) override { builder_.Add(voice, tone); }
    void Finish(const pelmo::Melody& melody) override { builder_.Write(out_, melody.tempo); }
    std::size_t Notes() const override { return builder_.Notes(); }

private:
    Sink& out_;
    MldBuilder builder_;
};

// The whole file of a melody read in full.  title and author are Shift-JIS bytes.
std::vector<std::uint8_t> BuildMld(const Melody& melody, const std::string& title, const std::string& author);

// Writes the file in one piece: a failure raises platform::EInOutError naming
// the path and leaves no partly written file behind.
void WriteMld(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace formats
