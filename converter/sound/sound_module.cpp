// The sound module: SDL's output behind the one entry the converter loads.
#include "front_ends.h"
#include "play.h"

PELMO_FRONT_END_ENTRY bool pelmo_play(const converter::WavInfo& w, const std::atomic<bool>& stop, std::string& error,
                                      const std::function<void(double played, double total)>& progress)
{
    return converter::Play(w, stop, error, progress);
}

// The entry's type is the one the converter calls through.
static_assert(std::is_same_v<decltype(&pelmo_play), converter::PlayEntry>);
