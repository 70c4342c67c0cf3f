// Fuzz target: any bytes read as a Standard MIDI File and, when they are
// one, made into a text.  A file is either refused with a reason or read;
// the text made is read back by the reading rules and held against the
// notes meant (a mismatch raises, and an uncaught exception ends the run).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/midi.h"
#include "formats/midi_text.h"
#include "mml/mml_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    formats::MidiSequence sequence;
    try {
        sequence = formats::ReadMidi(data, size);
    } catch (const formats::MidiFormatError& e) {
        if (std::string(e.what()).empty()) std::abort();
        return 0;
    }
    if (sequence.division < 1 || sequence.format < 0 || sequence.format > 1) std::abort();
    for (const auto& n : sequence.notes)
        if (n.end < n.start || n.channel > 15 || n.key > 127 || n.velocity == 0 || n.track >= sequence.trackEnds.size())
            std::abort();

    // The last byte also picks the voices and the tempo, so that the
    // choices are fuzzed too.
    formats::ImportOptions options;
    const std::uint8_t pick = size > 0 ? data[size - 1] : 0;
    if (pick & 1) options.voices = {{true, 1 + (pick >> 5)}, {false, 1 + ((pick >> 1) & 15)}};
    if (pick & 64) options.tempo = 1 + pick % 100;
    try {
        const auto made = formats::MakeText(sequence, options, "fuzz.mid");
        const auto melody = pelmo::ReadMelody(std::vector<std::uint8_t>(made.text.begin(), made.text.end()));
        if (melody.voices.empty() || melody.voices.size() > 2) std::abort();
    } catch (const formats::ImportError&) {
    }
    return 0;
}
