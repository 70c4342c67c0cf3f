/*
 * Runs two threads around one stream: the maker fills it with blocks of frames, and the player,
 * held back until Go, takes them. Either can end the other, as the maker returns when Put refuses
 * a block and the player closes the stream however it ended. The mutex guards go_ and failed_;
 * played_ and failure_ belong to the player's thread until Wait has joined it.
 */
#include "converter/core/playing.h"

#include <cstdio>
#include <exception>

#include "mml/pelmo_constants.h"
#include "platform/stop.h"
#include "library/voice_samples.h"

namespace converter {

namespace {

// Frames are made and handed on in blocks of this many.
constexpr std::size_t kBlockFrames = 2048;

}  // namespace

std::string TimePlayed(double played, double total)
{
    char at[32], whole[32];
    std::snprintf(at, sizeof at, "%6.1f", played);
    std::snprintf(whole, sizeof whole, "%.1f", total);
    return Tr(N_("%s s / %s s"), {std::string(at), std::string(whole)}).Said();
}

Message PlayFailure::Told() const
{
    if (!noOutput) return why;
    return why.empty() ? Tr(N_("no audio output")) : Tr(N_("no audio output: %s"), {why});
}

Playing::Playing(const std::vector<std::uint8_t>& text, std::int64_t startFrame, const std::atomic<bool>& stop,
                 Player play, PlayProgress progress)
    : stop_(stop),
      frames_(std::make_unique<pelmo::FrameSamples>(text, startFrame, [&stop] { return stop.load(); })),
      stream_(frames_->Channels(), frames_->Frames(), pelmo::kSampleRate)
{
    const platform::NewThreadsLeaveStops stopsStayWithTheProgram;
    // The threads start in the body, since they use members that are declared, and so constructed,
    // after them, such as mutex_ and failure_.
    maker_ = std::thread([this] { Make(); });
    player_ = std::thread([this, play = std::move(play), progress = std::move(progress)] {
        try {
            // Without a player there is no audio output.
            if (WaitForGo()) played_ = play && play(stream_, stop_, failure_, progress);
        } catch (const std::exception& e) {
            played_ = false;
            failure_ = {false, Message(e.what())};
        }
        if (!played_) soundFailed_ = true;
        // However it ended, nobody takes samples any more.
        stream_.Close();
    });
}

Playing::~Playing()
{
    // Must come before the joins: a player still waiting for Go would otherwise never end.
    Fail("stopped");
    if (maker_.joinable()) maker_.join();
    if (player_.joinable()) player_.join();
}

void Playing::Make()
{
    try {
        const std::size_t frameBytes = static_cast<std::size_t>(frames_->Channels());
        std::vector<std::uint8_t> block(kBlockFrames * frameBytes);
        while (const std::size_t made = frames_->Make(block.data(), kBlockFrames))
            if (!stream_.Put(block.data(), made * frameBytes)) return;
        // The loop also ends early on a stop, and a stream cut short must not pass for a finished
        // one.
        if (stop_.load())
            stream_.Fail("stopped");
        else
            stream_.Finish();
    } catch (const std::exception& e) {
        stream_.Fail(e.what());
    }
}

void Playing::Go(std::chrono::milliseconds wait)
{
    {
        // The lock is let go before the wait below, because the player needs it to leave WaitForGo
        // and take samples.
        std::lock_guard<std::mutex> hold(mutex_);
        go_ = true;
        went_.notify_all();
    }
    stream_.WaitUntilTaken(wait);
}

void Playing::Fail(const std::string& reason)
{
    stream_.Fail(reason);
    std::lock_guard<std::mutex> hold(mutex_);
    failed_ = true;
    went_.notify_all();
}

// When this gives false played_ stays true, so a sound that never started is not reported as a
// failed output.
bool Playing::WaitForGo()
{
    std::unique_lock<std::mutex> hold(mutex_);
    // A stop is looked at now and then: nobody tells of it.
    while (!go_ && !failed_ && !stop_.load()) went_.wait_for(hold, std::chrono::milliseconds(20));
    return go_ && !failed_ && !stop_.load();
}

bool Playing::Wait(PlayFailure& failure)
{
    if (player_.joinable()) player_.join();
    if (!played_) failure = failure_;
    return played_;
}

}  // namespace converter
