// The converter's front ends as the program reaches them.  Sound output and
// the player window pull in a toolkit (SDL, Qt) and its many libraries; on
// POSIX systems each lives in a module of its own in the program's folder,
// loaded the first time it is needed, so that a conversion at a terminal,
// --version and --help start without them.  On Windows they are linked in.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "converter/core/play.h"
#include "converter/core/sample_stream.h"
#include "converter/core/status.h"

namespace converter {

// What the sound module exports as kPlayEntry: plays as Play does (play.h).
using PlayEntry = bool (*)(SampleStream& samples, const std::atomic<bool>& stop, PlayFailure& failure,
                           const std::function<void(double played, double total)>& progress);
// What the window module exports as kWindowEntry: shows the player window
// while job runs, as RunWithWindow does (the window's header).
using WindowEntry = int (*)(const char* program, Status& status, std::atomic<bool>& stop,
                            const std::function<int()>& job);

inline constexpr char kSoundModule[] = "pelmo_sound.so";
inline constexpr char kWindowModule[] = "pelmo_window.so";
inline constexpr char kPlayEntry[] = "pelmo_play";
// What the sound module exports as kPrepareEntry: readies the sound output
// (SDL's audio) for a player to come; false when it cannot.
using PrepareEntry = bool (*)();
inline constexpr char kPrepareEntry[] = "pelmo_prepare_sound";
inline constexpr char kWindowEntry[] = "pelmo_run_with_window";

// The entry of a front-end module in the program's folder, loaded on the
// first call; nullptr with the reason in error when it cannot be had.
void* FrontEnd(const char* module, const char* entry, std::string& error);

// Loads the sound module and readies its output on a thread of its own, so
// that a player to come starts while the samples are still being made.  The
// thread calls first before it loads anything.  PlayThroughModule waits for
// it; so does the program's end.
void PrepareSound(const std::function<void()>& first);

// Plays through the sound module; false with the reason in failure when the
// module cannot be loaded or no audio output can be opened.
bool PlayThroughModule(SampleStream& samples, const std::atomic<bool>& stop, PlayFailure& failure,
                       const std::function<void(double played, double total)>& progress);

}  // namespace converter

// Marks a front-end module's entry as its one export.
#if defined(_WIN32)
#define PELMO_FRONT_END_ENTRY extern "C"
#else
#define PELMO_FRONT_END_ENTRY extern "C" __attribute__((visibility("default")))
#endif
