// Samples handed from the thread that makes them to the one that plays
// them, and a player that waits for late samples.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <thread>

#include "converter/core/sample_stream.h"
#include "tests/test_util.h"
#ifdef PELMO_TEST_SDL_PLAYER
#include "converter/core/play.h"
#endif

namespace {

using namespace testutil;
using converter::SampleStream;
using namespace std::chrono_literals;

Bytes Pattern(std::size_t n)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return b;
}

// Everything the stream gives until it has ended.
Bytes TakeAll(SampleStream& s, std::size_t piece)
{
    Bytes all;
    Bytes block(piece);
    while (!s.Drained() && !s.Failed()) {
        const std::size_t n = s.Take(block.data(), block.size(), 20ms);
        EXPECT_EQ(n % static_cast<std::size_t>(s.Channels()), 0u);
        all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return all;
}

// Through a ring far smaller than what passes, in uneven pieces on both
// sides: every byte arrives once, in order, in whole frames.
TEST(SampleStream, HandsEverySampleOnInWholeFrames)
{
    const Bytes sent = Pattern(30001 * 2);
    for (std::size_t piece : {2u, 7u, 4096u}) {
        SampleStream s(2, 30001, 11025, 101);
        auto maker = std::async(std::launch::async, [&] {
            for (std::size_t at = 0; at < sent.size(); at += 333)
                EXPECT_TRUE(s.Put(sent.data() + at, std::min<std::size_t>(333, sent.size() - at)));
            s.Finish();
        });
        EXPECT_EQ(TakeAll(s, piece), sent) << piece;
        maker.get();
    }
}

// A failure ends the stream at once, with samples still waiting; a player
// that is done leaves the maker free.
TEST(SampleStream, FailureAndCloseEndIt)
{
    SampleStream s(1, 1000, 11025, 64);
    const Bytes some = Pattern(64);
    ASSERT_TRUE(s.Put(some.data(), some.size()));
    auto maker = std::async(std::launch::async, [&] { return s.Put(some.data(), some.size()); });  // waits for room
    s.Fail("cannot write /x/song.dat");
    EXPECT_FALSE(maker.get());
    Bytes block(64);
    EXPECT_EQ(s.Take(block.data(), block.size(), 0ms), 0u);
    EXPECT_TRUE(s.Failed());
    EXPECT_EQ(s.Failure(), "cannot write /x/song.dat");

    SampleStream closed(1, 1000, 11025, 64);
    ASSERT_TRUE(closed.Put(some.data(), some.size()));
    auto waiting = std::async(std::launch::async, [&] { return closed.Put(some.data(), some.size()); });
    closed.Close();
    EXPECT_FALSE(waiting.get());
    // Once every sample is out, a late failure changes nothing.
    SampleStream done = SampleStream::Holding(2, Pattern(10));
    EXPECT_EQ(TakeAll(done, 3), Pattern(10));
    done.Fail("too late");
    EXPECT_FALSE(done.Failed());
}

#ifdef PELMO_TEST_SDL_PLAYER
// Samples that come later than the device plays them: the sound waits for
// them, the time played never runs ahead of what the device was given, and
// playing ends only after the last sample.  SDL's disk driver in real time.
TEST(SdlPlayer, WaitsForLateSamples)
{
    TempDir dir;
    const std::string played = dir / "played.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", played.c_str(), 1);
    unsetenv("SDL_DISKAUDIODELAY");
    const std::size_t first = 2205;  // 0.2 s of 0.4, then a pause of 0.5 s
    const Bytes sent = Pattern(4410 * 2);
    SampleStream s(2, 4410, 11025);
    std::atomic<bool> stop{false};
    std::atomic<double> handedSeconds{0.0}, mostPlayed{0.0}, lastPlayed{0.0};
    std::atomic<bool> ended{false};
    auto player = std::async(std::launch::async, [&] {
        converter::PlayFailure failure;
        const bool ok = converter::Play(s, stop, failure, [&](double at, double total) {
            EXPECT_EQ(total, s.Seconds());
            EXPECT_LE(at, handedSeconds.load() + 1e-9);
            mostPlayed = std::max(mostPlayed.load(), at);
            lastPlayed = at;
        });
        ended = true;
        EXPECT_TRUE(ok) << failure.Told().Said();
    });
    handedSeconds = 0.2;
    ASSERT_TRUE(s.Put(sent.data(), first * 2));
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(ended.load());
    handedSeconds = s.Seconds();
    ASSERT_TRUE(s.Put(sent.data() + first * 2, sent.size() - first * 2));
    s.Finish();
    player.get();
    EXPECT_EQ(lastPlayed.load(), s.Seconds());
    Bytes heard;
    for (std::uint8_t b : ReadFile(played))
        if (b != 128) heard.push_back(b);
    Bytes expected;
    for (std::uint8_t b : sent)
        if (b != 128) expected.push_back(b);
    EXPECT_EQ(heard, expected);
}
#endif

}  // namespace
