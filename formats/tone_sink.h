// The one way a text's notes reach what is made of them: every output (the
// MLD file, the MIDI file, the length the WAV file must have) receives the
// tones of each voice as the text is read, then the text's end.  A new
// output is one more ToneSink; the conversion hands the tones to each alike.
#pragma once

#include <cstddef>

#include "mml/mml_reader.h"

namespace formats {

class ToneSink {
public:
    virtual ~ToneSink() = default;
    // The next tone of a voice (0 for the first), in the order of the text.
    virtual void Add(int voice, const pelmo::Tone& tone) = 0;
    // The text has been read to its end: its tempo and its voices.
    virtual void Finish(const pelmo::Melody& melody) = 0;
    // The notes (not rests) received so far.
    virtual std::size_t Notes() const = 0;
};

}  // namespace formats
