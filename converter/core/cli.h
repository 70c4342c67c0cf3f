// The converter's command line.  Two forms:
//
//   pelmo [OPTION]... FILE...            the standard form, read with getopt_long
//   pelmo FILE [TITLE [AUTHOR...]] [/p]  the editor's words, unquoted (words.h)
//
// The standard form applies when the first word begins with "-" and names
// no existing file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "converter/core/convert.h"
#include "converter/core/messages.h"
#include "converter/core/midi_import.h"

namespace converter {

// Exit statuses.  A stop by a signal exits with 128 + the signal.
inline constexpr int kExitConverted = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitStopped = -1;  // Run's result after a stop; main adds the signal

struct Command {
    enum class Kind { Convert, Tone, Import, Help, Version, Usage } kind = Kind::Convert;
    std::vector<Task> tasks;
    Message error;               // what is wrong with the command line (Usage)
    std::vector<Message> notes;  // hints about the words, for standard error
    std::optional<bool> window;      // --window or --no-window; none: as the session suggests
    std::string tone;                // the MML of a short tone (Tone)
    ImportTask import;               // the MIDI file to make a text of (Import)
};

// text, when given, is the command line after the program's name as it
// stands (Windows, unquoted): the editor's form then takes the text's path
// from it with its blanks kept.
Command ParseCommandLine(const std::vector<std::string>& args,
                         const std::function<bool(const std::string&)>& fileExists,
                         const std::optional<std::string>& text = std::nullopt);

// The help text (--help) in the user's language, and "pelmo VERSION".
std::string UsageText();
std::string VersionText();

// True when the command converts a text and plays it.
bool PlaysAText(const Command& command);

// True when the command shows the player window: --window, or neither
// option where there is no terminal (as when the editor starts the
// converter); and a display to show it on.
bool ShowsWindow(const Command& command, bool hasTerminal, bool hasDisplay);
// Gives status what is known before the run: the first file's title and
// whether it is played.
void Describe(const Command& command, Status& status);

// Reads the command line and converts every file in turn, a failed one
// reported and the rest converted all the same.  The result is an exit
// status, or kExitStopped when a stop was requested.
// printHelp shows a text as it stands, on standard error when error is set.
int Run(const std::vector<std::string>& args, const Session& session,
        const std::function<void(const std::string& text, bool error)>& printHelp);
// The same for a command line already read (from words that were not none).
int Run(const Command& command, const Session& session,
        const std::function<void(const std::string& text, bool error)>& printHelp);

}  // namespace converter
