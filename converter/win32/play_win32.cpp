// Playing on Windows, through the system's waveform audio output (waveOut of
// winmm.dll).  The samples go out as they come, in blocks of up to a quarter
// second, a few of them queued at a time.
#include "converter/core/play.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace converter {

namespace {

constexpr std::size_t kQueued = 8;  // blocks handed to the device at a time

// The system's words for a waveform output error, or its number.
Message OutputError(MMRESULT code)
{
    char text[MAXERRORLENGTH] = {};
    if (waveOutGetErrorTextA(code, text, sizeof text) == MMSYSERR_NOERROR && text[0]) return Message(std::string(text));
    return Tr(N_("error %s"), {std::to_string(static_cast<unsigned>(code))});
}

bool StderrIsConsole()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace

bool Play(SampleStream& samples, const std::atomic<bool>& stop, PlayFailure& failure, const PlayProgress& progress)
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(samples.Channels());
    format.nSamplesPerSec = static_cast<DWORD>(samples.Rate());
    format.wBitsPerSample = static_cast<WORD>(samples.Bits());
    format.nBlockAlign = static_cast<WORD>(samples.Channels() * samples.Bits() / 8);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;

    // The device sets the event whenever it is done with a block.
    HANDLE done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!done) {
        failure = {true, Tr(N_("the system gave no event"))};
        return false;
    }
    HWAVEOUT device = nullptr;
    const MMRESULT opened = waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(done), 0,
                                        CALLBACK_EVENT);
    if (opened != MMSYSERR_NOERROR) {
        CloseHandle(done);
        failure = {true, OutputError(opened)};
        return false;
    }

    // Whole frames in every block.
    const std::size_t blockBytes = std::max<std::size_t>(format.nAvgBytesPerSec / 4 / format.nBlockAlign, 1) *
                                   format.nBlockAlign;
    std::array<WAVEHDR, kQueued> headers{};
    std::array<std::vector<std::uint8_t>, kQueued> blocks;
    for (auto& b : blocks) b.resize(blockBytes);
    std::size_t busy = 0;  // blocks with the device
    // Hands the next samples to the device in the free block i, waiting
    // briefly for them; false when the device refuses them.
    auto handOver = [&](std::size_t i, std::chrono::milliseconds wait) {
        const std::size_t n = samples.Take(blocks[i].data(), blockBytes, wait);
        if (n == 0) return true;
        WAVEHDR& h = headers[i];
        h = WAVEHDR{};
        h.lpData = reinterpret_cast<LPSTR>(blocks[i].data());
        h.dwBufferLength = static_cast<DWORD>(n);
        if (waveOutPrepareHeader(device, &h, sizeof h) != MMSYSERR_NOERROR) return false;
        if (waveOutWrite(device, &h, sizeof h) != MMSYSERR_NOERROR) {
            waveOutUnprepareHeader(device, &h, sizeof h);
            h.dwFlags = 0;
            return false;
        }
        ++busy;
        return true;
    };

    const bool showTime = StderrIsConsole();
    const double seconds = samples.Seconds();
    auto played = [&] {
        MMTIME position{};
        position.wType = TIME_BYTES;
        if (waveOutGetPosition(device, &position, sizeof position) != MMSYSERR_NOERROR || position.wType != TIME_BYTES)
            return 0.0;
        return std::min(static_cast<double>(position.u.cb) / format.nAvgBytesPerSec, seconds);
    };

    bool ok = true;
    long shownTenths = -1;
    while (ok && !stop.load() && !samples.Failed() && (busy > 0 || !samples.Drained())) {
        // Free blocks are filled as samples come; with none to fill, woken by
        // each block the device is done with, and often enough to hear a stop
        // well within 0.2 s.  While the samples are late the device runs dry
        // and the time stands.
        bool waited = false;
        for (std::size_t i = 0; ok && i < kQueued; ++i) {
            WAVEHDR& h = headers[i];
            if (h.dwFlags & WHDR_DONE) {
                waveOutUnprepareHeader(device, &h, sizeof h);
                h.dwFlags = 0;
                --busy;
            }
            if (h.dwFlags == 0 && !samples.Drained()) {
                ok = handOver(i, std::chrono::milliseconds(waited ? 0 : 10));
                waited = true;
            }
        }
        if (!waited) WaitForSingleObject(done, 10);
        const double at = played();
        if (progress) progress(at, seconds);
        // The time shows tenths of a second: it is written when they change.
        if (showTime && std::lround(at * 10) != shownTenths) {
            shownTenths = std::lround(at * 10);
            std::fprintf(stderr, "\r%s", TimePlayed(at, seconds).c_str());
        }
    }
    const bool cut = stop.load() || samples.Failed();
    samples.Close();
    const double end = cut || !ok ? played() : seconds;
    // A stop silences the output at once; the blocks come back as done.
    waveOutReset(device);
    for (auto& h : headers)
        if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(device, &h, sizeof h);
    if (showTime) std::fprintf(stderr, "\r%s\n", TimePlayed(end, seconds).c_str());
    if (progress && ok && !cut) progress(seconds, seconds);
    waveOutClose(device);
    CloseHandle(done);
    if (!ok) {
        failure = {false, Tr(N_("the audio output failed while playing"))};
        return false;
    }
    return true;
}

}  // namespace converter
