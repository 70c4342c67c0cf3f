// Playing on Windows, through the system's waveform audio output (waveOut of
// winmm.dll).  The samples go out in blocks of a quarter second, a few of
// them queued at a time, straight from the WAV file's data.
#include "play.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <array>
#include <cstdio>

namespace converter {

namespace {

constexpr std::size_t kQueued = 8;  // blocks handed to the device at a time

std::string OutputError(MMRESULT code)
{
    char text[MAXERRORLENGTH] = {};
    if (waveOutGetErrorTextA(code, text, sizeof text) != MMSYSERR_NOERROR || !text[0])
        std::snprintf(text, sizeof text, "error %u", static_cast<unsigned>(code));
    return text;
}

bool StderrIsConsole()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace

bool Play(const WavInfo& w, const std::atomic<bool>& stop, std::string& error,
          const std::function<void(double played, double total)>& progress)
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(w.channels);
    format.nSamplesPerSec = static_cast<DWORD>(w.rate);
    format.wBitsPerSample = static_cast<WORD>(w.bits);
    format.nBlockAlign = static_cast<WORD>(w.channels * w.bits / 8);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    if (format.nBlockAlign == 0 || format.nSamplesPerSec == 0) {
        error = "the WAV file's format cannot be played";
        return false;
    }

    // The device sets the event whenever it is done with a block.
    HANDLE done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!done) {
        error = "no audio output: the system gave no event";
        return false;
    }
    HWAVEOUT device = nullptr;
    const MMRESULT opened = waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(done), 0,
                                        CALLBACK_EVENT);
    if (opened != MMSYSERR_NOERROR) {
        CloseHandle(done);
        error = "no audio output: " + OutputError(opened);
        return false;
    }

    // Whole frames in every block.
    const std::size_t blockBytes = std::max<std::size_t>(format.nAvgBytesPerSec / 4 / format.nBlockAlign, 1) *
                                   format.nBlockAlign;
    const std::size_t total = w.samples.size() - w.samples.size() % format.nBlockAlign;
    std::array<WAVEHDR, kQueued> headers{};
    std::size_t next = 0;  // the first byte not yet handed over
    std::size_t busy = 0;  // blocks with the device
    auto handOver = [&](WAVEHDR& h) {
        if (next >= total) return true;
        const std::size_t n = std::min(blockBytes, total - next);
        h = WAVEHDR{};
        // The device only reads the samples.
        h.lpData = reinterpret_cast<LPSTR>(const_cast<std::uint8_t*>(w.samples.data() + next));
        h.dwBufferLength = static_cast<DWORD>(n);
        if (waveOutPrepareHeader(device, &h, sizeof h) != MMSYSERR_NOERROR) return false;
        if (waveOutWrite(device, &h, sizeof h) != MMSYSERR_NOERROR) {
            waveOutUnprepareHeader(device, &h, sizeof h);
            h.dwFlags = 0;
            return false;
        }
        next += n;
        ++busy;
        return true;
    };

    const bool showTime = StderrIsConsole();
    const double seconds = w.Seconds();
    auto played = [&] {
        MMTIME position{};
        position.wType = TIME_BYTES;
        if (waveOutGetPosition(device, &position, sizeof position) != MMSYSERR_NOERROR || position.wType != TIME_BYTES)
            return 0.0;
        return std::min(static_cast<double>(position.u.cb) / format.nAvgBytesPerSec, seconds);
    };

    bool ok = true;
    for (auto& h : headers) ok = ok && handOver(h);
    while (ok && busy > 0 && !stop.load()) {
        WaitForSingleObject(done, 50);
        for (auto& h : headers) {
            if (!(h.dwFlags & WHDR_DONE)) continue;
            waveOutUnprepareHeader(device, &h, sizeof h);
            h.dwFlags = 0;
            --busy;
            ok = ok && handOver(h);
        }
        const double at = played();
        if (progress) progress(at, seconds);
        if (showTime) std::fprintf(stderr, "\r%6.1f s / %.1f s", at, seconds);
    }
    const double end = stop.load() ? played() : seconds;
    // A stop silences the output at once; the blocks come back as done.
    waveOutReset(device);
    for (auto& h : headers)
        if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(device, &h, sizeof h);
    if (showTime) std::fprintf(stderr, "\r%6.1f s / %.1f s\n", end, seconds);
    if (progress && ok && !stop.load()) progress(seconds, seconds);
    waveOutClose(device);
    CloseHandle(done);
    if (!ok) {
        error = "the audio output failed while playing";
        return false;
    }
    return true;
}

}  // namespace converter
