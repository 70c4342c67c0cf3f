// The sound module: SDL's output behind the entries the converter loads.
#include <SDL.h>

#include "converter/core/front_ends.h"
#include "converter/core/play.h"

// SDL's audio stays initialised from here to the player's end: the player's
// own initialisation then finds it done.
PELMO_FRONT_END_ENTRY bool pelmo_prepare_sound()
{
    const bool ready = SDL_Init(SDL_INIT_AUDIO) == 0;
    // Called on a thread of its own that ends now: SDL's data for this
    // thread goes with it.
    SDL_TLSCleanup();
    return ready;
}

PELMO_FRONT_END_ENTRY bool pelmo_play(converter::SampleStream& samples, const std::atomic<bool>& stop,
                                      converter::PlayFailure& failure, const converter::PlayProgress& progress)
{
    return converter::Play(samples, stop, failure, progress);
}

// The entries' types are the ones the converter calls through.
static_assert(std::is_same_v<decltype(&pelmo_play), converter::PlayEntry>);
static_assert(std::is_same_v<decltype(&pelmo_prepare_sound), converter::PrepareEntry>);
