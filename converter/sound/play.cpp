#include "play.h"

#include <SDL.h>
#include <cstdio>
#include <unistd.h>

namespace converter {

bool Play(const WavInfo& w, const std::atomic<bool>& stop, std::string& error,
          const std::function<void(double played, double total)>& progress)
{
    if (SDL_Init(SDL_INIT_AUDIO) != 0) {
        error = std::string("no audio output: ") + SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = w.rate;
    want.format = w.bits == 16 ? AUDIO_S16LSB : AUDIO_U8;
    want.channels = static_cast<Uint8>(w.channels);
    // 46 ms a buffer: a stop is heard (and the device closed) that soon.
    want.samples = 512;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device takes.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        error = std::string("no audio output: ") + SDL_GetError();
        SDL_Quit();
        return false;
    }
    // A device that takes no samples plays nothing: the run fails with its reason.
    if (SDL_QueueAudio(device, w.samples.data(), static_cast<Uint32>(w.samples.size())) != 0) {
        error = std::string("the sound device took no samples: ") + SDL_GetError();
        SDL_CloseAudioDevice(device);
        SDL_Quit();
        return false;
    }
    SDL_PauseAudioDevice(device, 0);
    const bool showTime = isatty(STDERR_FILENO);
    const double total = w.Seconds();
    const double bytesPerSecond = total > 0 ? w.samples.size() / total : 1;
    int tick = 0;
    while (!stop.load() && SDL_GetQueuedAudioSize(device) > 0) {
        const double played = (w.samples.size() - SDL_GetQueuedAudioSize(device)) / bytesPerSecond;
        if (progress) progress(played, total);
        if (showTime && tick % 5 == 0) std::fprintf(stderr, "\r%6.1f s / %.1f s", played, total);
        ++tick;
        SDL_Delay(10);
    }
    if (stop.load()) {
        // Nothing more is heard: what is queued is dropped with the device.
        SDL_PauseAudioDevice(device, 1);
        SDL_ClearQueuedAudio(device);
    }
    // Let the device's own buffer run out before it is closed.
    if (!stop.load()) SDL_Delay(static_cast<Uint32>(1000.0 * have.samples / (have.freq > 0 ? have.freq : 11025)) + 20);
    if (showTime) std::fprintf(stderr, "\r%6.1f s / %.1f s\n", stop.load() ? 0.0 : total, total);
    if (progress && !stop.load()) progress(total, total);
    SDL_CloseAudioDevice(device);
    SDL_Quit();
    return true;
}

}  // namespace converter
