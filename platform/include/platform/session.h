// What the user's session offers a program: a terminal, a display, a folder
// for files that live as long as the session.
#pragma once

#include <string>

namespace platform {

// True when standard input, output or error is a terminal.  On Windows:
// when a console shared with the program that started this one, or a file
// or pipe, takes the messages (a console made for this program alone, as
// for one started from a window program, is read by nobody).
bool HasTerminal();

// True when the program has a standard output to write to.  Always on
// POSIX systems (a closed one is a failure to write); on Windows not for a
// program started without a console, as a window program starts it.
bool StandardOutputAttached();

// Standard output takes bytes as they are from now on: on Windows no line
// end is changed; nothing to do elsewhere.
void BinaryStandardOutput();

// True when a window can be shown: an X or Wayland display is named, or Qt
// is told to draw without one (QT_QPA_PLATFORM "offscreen" or "minimal").
// Always on Windows.
bool HasDisplay();

// True when the user's display language is Japanese (Windows, whose
// programs carry their texts; elsewhere gettext reads the user's choice
// from the environment, and this is false).
bool UserLanguageIsJapanese();

// While it lives, the thread that made it reads and writes as the user's
// locale has it, but numbers with a decimal point, whatever becomes of the
// program's locale meanwhile (a toolkit sets it to the user's as it
// starts).  Nothing to do on Windows, where a toolkit leaves the C
// runtime's locale alone.
class ThreadLocale {
public:
    ThreadLocale();
    ~ThreadLocale();
    ThreadLocale(const ThreadLocale&) = delete;
    ThreadLocale& operator=(const ThreadLocale&) = delete;

private:
    void* locale_ = nullptr;
};

// The user's own folder for files that live as long as the session:
// $XDG_RUNTIME_DIR when it is the user's alone, or else "pelmo-run" in the
// user's cache folder ($XDG_CACHE_HOME, else ~/.cache), each made for the
// user alone when missing; never a name in a folder others may write in.
// Raises EInOutError with the reason when none can be had.  On Windows:
// "pelmo" in the user's temporary folder.
std::string RuntimeFolder();

// The user's folder for pelmo's settings, with one final separator:
// $XDG_CONFIG_HOME/pelmo/, else ~/.config/pelmo/; on Windows
// %APPDATA%\pelmo\.  Empty when the environment names no such place.  With
// create it is made when missing (open to the user alone), else EInOutError.
std::string SettingsFolder(bool create);

}  // namespace platform
