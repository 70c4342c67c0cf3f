#include "converter/core/play.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace converter {

namespace {

// The samples queued with the device ahead of what it plays, and queued
// before it starts (or all of them, when there are fewer): enough to ride
// over late blocks and a busy machine; a stop drops them at once.
constexpr double kAheadSeconds = 2;

// SDL's audio, initialised for one player and given back when it ends.
class Output {
public:
    ~Output()
    {
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        if (initialised_) SDL_Quit();
    }
    // False with SDL's words why when there is no output.
    bool Open(const SampleStream& samples, std::string& why)
    {
        if (SDL_Init(SDL_INIT_AUDIO) != 0) {
            why = SDL_GetError();
            return false;
        }
        initialised_ = true;
        SDL_AudioSpec want{};
        want.freq = samples.Rate();
        want.format = AUDIO_U8;
        want.channels = static_cast<Uint8>(samples.Channels());
        // 46 ms a buffer: a stop is heard (and the device closed) that soon.
        want.samples = 512;
        // No changes allowed: SDL converts to whatever the device takes.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have_, 0);
        if (device_ == 0) {
            why = SDL_GetError();
            return false;
        }
        return true;
    }
    SDL_AudioDeviceID Device() const { return device_; }
    // How long the device's own buffer lasts.
    Uint32 BufferMs() const
    {
        return static_cast<Uint32>(1000.0 * have_.samples / (have_.freq > 0 ? have_.freq : 11025)) + 20;
    }

private:
    bool initialised_ = false;
    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec have_{};
};

}  // namespace

bool Play(SampleStream& samples, const std::atomic<bool>& stop, PlayFailure& failure, const PlayProgress& progress)
{
    Output output;
    if (std::string why; !output.Open(samples, why)) {
        failure = {true, Message(why)};
        return false;
    }
    const SDL_AudioDeviceID device = output.Device();
    const std::size_t frameBytes = static_cast<std::size_t>(samples.Channels());
    const double bytesPerSecond = static_cast<double>(samples.Rate()) * static_cast<double>(frameBytes);
    const auto ahead = static_cast<std::size_t>(kAheadSeconds * bytesPerSecond);
    std::vector<std::uint8_t> block(ahead - ahead % frameBytes + frameBytes);
    const bool showTime = isatty(STDERR_FILENO);
    const double total = samples.Seconds();
    std::uint64_t handed = 0;  // bytes handed to the device
    const std::uint64_t firstBytes = std::min<std::uint64_t>(
        ahead, static_cast<std::uint64_t>(samples.Frames()) * static_cast<std::uint64_t>(frameBytes));
    bool started = false;
    int tick = 0;
    double played = 0;
    while (!stop.load() && !samples.Failed()) {
        const Uint32 queued = SDL_GetQueuedAudioSize(device);
        played = static_cast<double>(handed - queued) / bytesPerSecond;
        if (samples.Drained() && queued == 0) break;
        if (progress) progress(played, total);
        if (showTime && tick++ % 5 == 0) std::fprintf(stderr, "\r%s", TimePlayed(played, total).c_str());
        // Topped up to two seconds ahead; while the samples are late the
        // device plays silence and the time stands.
        const std::size_t room = queued < ahead ? ahead - queued : 0;
        const std::size_t got = room >= frameBytes ? samples.Take(block.data(), room, std::chrono::milliseconds(10)) : 0;
        if (got > 0) {
            // A device that takes no samples plays nothing: the run fails with its reason.
            if (SDL_QueueAudio(device, block.data(), static_cast<Uint32>(got)) != 0) {
                failure = {false, Tr(N_("the sound device took no samples: %s"), {std::string(SDL_GetError())})};
                return false;
            }
            handed += got;
        } else if (room < frameBytes) {
            SDL_Delay(10);
        }
        if (!started && (handed >= firstBytes || samples.Drained())) {
            SDL_PauseAudioDevice(device, 0);
            started = true;
        }
    }
    const bool cut = stop.load() || samples.Failed();
    samples.Close();
    if (cut) {
        // Nothing more is heard: what is queued is dropped with the device.
        SDL_PauseAudioDevice(device, 1);
        SDL_ClearQueuedAudio(device);
    } else {
        // Let the device's own buffer run out before it is closed.
        SDL_Delay(output.BufferMs());
        played = total;
    }
    if (showTime) std::fprintf(stderr, "\r%s\n", TimePlayed(played, total).c_str());
    if (progress && !cut) progress(total, total);
    return true;
}

}  // namespace converter
