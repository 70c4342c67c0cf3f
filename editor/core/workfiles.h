// The working files the editor makes for playing, "pelmo.txt", "pelmo.wav"
// and "pelmo.mld", told apart from files of the user's under the same names.
// The same in both windows.
//
// A folder of the user's alone that the editor made for them (its private
// working folder) holds nothing but working files.  The program folder is
// another matter: a user may keep a text called pelmo.txt there, or a
// pelmo.wav of their own.  So the program folder takes this run's working
// files only while none of the three names is taken there, or while what
// lies under them is this run's own: the working text as this run last wrote
// it (its size and time of change unchanged), and the converter's outputs
// made from it.  Whatever else lies under those names is the user's and is
// never emptied, overwritten or deleted: the editor works in its private
// folder instead.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace editor {

inline constexpr const char* kWorkingNames[] = {"pelmo.txt", "pelmo.wav", "pelmo.mld"};

// The working text this run last wrote, to know it again.
struct WrittenText {
    std::string folder;  // with its final separator; empty before the first write
    std::int64_t size = -1;
    std::int64_t time = -1;  // of its last change, as the file system tells it
};

// True when the working names in folder may be used by this run: none of
// them is taken, or folder is where this run wrote its working text and that
// text lies there as written.
bool WorkingNamesOurs(const std::string& folder, const WrittenText& written);

// The folder for this run's working files: the program folder when fit says
// it may hold them and its working names are free or this run's own; else
// the one elsewhere gives (a private folder of the user's).
std::string ChooseWorkingFolder(const std::string& programFolder, const WrittenText& written,
                                const std::function<bool(const std::string& folder)>& fit,
                                const std::function<std::string()>& elsewhere);

// Writes the working text into folder and records it in written.  Raises
// platform::EInOutError.
void WriteWorkingText(const std::string& folder, std::string_view bytes, WrittenText& written);

// At closing: removes this run's working files from the program folder
// (nothing when the text there is no longer the one written), or all
// working files from a private folder of the user's.  Quiet.
void RemoveOwnWorkingFiles(const std::string& folder, const std::string& programFolder,
                           const WrittenText& written);

// Stops the playing of the working WAV file in folder that this editor
// started (Esc in the edit box): the player that holds its one-player lock
// is asked to end.  Quiet; nothing happens when nothing plays.
void StopPlaying(const std::string& folder);

}  // namespace editor
