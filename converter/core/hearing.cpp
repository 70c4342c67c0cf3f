/*
 * Makes a short tone by running a small text through the ordinary conversion and playing the
 * samples from memory. PlayTone first takes the player lock for the tone's WAV name, then writes
 * the text, converts it while a receiver collects the samples, removes the files and plays. The
 * session's stop flag is heeded while waiting, converting and playing.
 */
#include "converter/core/hearing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "library/conversion.h"
#include "mml/mml_reader.h"
#include "mml/text_names.h"
#include "mml/pelmo_constants.h"
#include "platform/io.h"
#include "platform/paths.h"
#include "platform/session.h"
#include "platform/single_player.h"
#include "converter/core/status_texts.h"
#include "mml/text_names.h"

namespace converter {

namespace {

// The tone's files go when it ends, however it ends.
class RemovedAtEnd {
public:
    explicit RemovedAtEnd(std::vector<std::string> files) : files_(std::move(files)) {}
    ~RemovedAtEnd() { Remove(); }
    // A copy would remove the same files again when it ended.
    RemovedAtEnd(const RemovedAtEnd&) = delete;
    RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;
    // Runs early in PlayTone and again from the destructor, so it meets files that are already
    // gone.
    void Remove() const
    {
        for (const auto& f : files_) platform::RemoveFile(f);
    }

private:
    std::vector<std::string> files_;
};

}  // namespace

Outcome PlayTone(const std::string& mml, const Session& session)
{
    const std::atomic<bool>& stop = session.StopFlag();
    // Calls complain without testing it, so the session must have one set.
    auto fail = [&](const Message& message) {
        session.complain(message.Said());
        return Outcome::Failed;
    };
    try {
        // The library names the WAV file as it names every text's.
        const std::string text = platform::RuntimeFolder() + platform::path::Separator() + "pelmo-tone.txt";
        const std::string wav = pelmo::WavName(text);
        // An older tone ends before this one writes anything.
        if (session.player) {
            switch (session.player->Take(wav, [&] { return stop.load(); })) {
            case platform::PlayerLock::Outcome::Taken: break;
            case platform::PlayerLock::Outcome::Cancelled: return Outcome::Stopped;
            case platform::PlayerLock::Outcome::HolderStuck:
                return fail(Tr(N_("an older tone does not end: %s"), {wav}));
            }
        }
        // Created only once the lock is held: the returns above must not delete files that an
        // older tone may still be using.
        const RemovedAtEnd files({text, wav});
        // For "v080o5+g" the text becomes "m050t020v080o5+g".
        const std::string tone = kToneCommands + mml;
        const std::vector<std::uint8_t> bytes(tone.begin(), tone.end());
        platform::WriteWholeFile(text, bytes.data(), bytes.size());
        // The samples as they are made: the tone is one voice.
        struct Collect final : pelmo::SampleReceiver {
            std::vector<std::uint8_t> samples;
            // Only reserves room; the vector still grows if more samples arrive.
            void Begin(int, std::int64_t first, std::int64_t) override { samples.reserve(static_cast<std::size_t>(first)); }
            void Samples(int voice, const std::uint8_t* s, std::size_t n) override
            {
                if (voice == 0) samples.insert(samples.end(), s, s + n);
            }
        } collected;
        pelmo::ConversionRequest request;
        request.textPath = text;
        // Passed by pointer, so bytes must live until Convert returns.
        request.text = &bytes;
        request.stopRequested = [&] { return stop.load(); };
        request.receiver = &collected;
        const pelmo::ConversionResult made = pelmo::Convert(request);
        files.Remove();
        // Tested before the general failure, so that a stop is not reported as an error.
        if (made.end == pelmo::ConversionResult::End::Stopped) return Outcome::Stopped;
        if (made.end != pelmo::ConversionResult::End::Done)
            return fail(Tr(N_("the library made no tone of \"%s\": %s"), {mml, ReasonOf(made)}));
        SampleStream samples = SampleStream::Holding(1, std::move(collected.samples), pelmo::kSampleRate);
        PlayFailure failure;
        // Without a play function the tone fails here. The empty progress is allowed, as
        // EditorLink's wrapper tests it before calling.
        if (!session.play || !session.play(samples, stop, failure, {}))
            return fail(Tr(N_("cannot play the tone: %s"), {failure.Told()}));
        // Playing can also return true after being stopped, so the flag decides the outcome.
        return stop.load() ? Outcome::Stopped : Outcome::Converted;
    } catch (const platform::EInOutError& e) {
        // Reached after unwinding, which has already removed the files if the guard existed.
        return fail(FailureOf(e));
    }
}

}  // namespace converter
