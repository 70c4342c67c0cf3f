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
// it, and the converter's outputs as it left them (each the same file, of the
// same size and time of change).  Whatever else lies under those names is the user's and is
// never emptied, overwritten or deleted: the editor works in its private
// folder instead.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "editor/core/working_names.h"
#include "platform/io.h"

namespace editor {

// The working files this run knows as its own in one folder, to know them
// again: each as it lay when it became this run's (the working text as
// last written; the WAV and MLD files as the converter started on that text
// left them when it ended).  A file replaced or changed since is no longer
// this run's.
struct WrittenText {
    std::string folder;  // with its final separator; empty before the first write
    std::optional<platform::FileStamp> stamps[3];  // in the order of kWorkingNames
};

// True when the working names in folder may be used by this run: each one is
// free, or folder is where this run wrote its working text and the file
// under the name lies there as this run knows it.
bool WorkingNamesOurs(const std::string& folder, const WrittenText& written);

// The folder for this run's working files: the program folder when fit says
// it may hold them and its working names are free or this run's own; else
// the one elsewhere gives (a private folder of the user's).
std::string ChooseWorkingFolder(const std::string& programFolder, const WrittenText& written,
                                const std::function<bool(const std::string& folder)>& fit,
                                const std::function<std::string()>& elsewhere);

// Writes the working text into folder and records it in written (what was
// known of another folder is forgotten).  Raises platform::EInOutError.
void WriteWorkingText(const std::string& folder, std::string_view bytes, WrittenText& written);

// The converter started on the working text as written has ended: the WAV
// and MLD files that lie beside the text now are the ones it made, and this
// run's.  Nothing is recorded once the text has changed.
void RecordConverterFiles(WrittenText& written);

// At closing: removes this run's working files from the program folder
// (each only while it lies there as this run knows it), or all working
// files from a private folder of the user's.  Quiet.
void RemoveOwnWorkingFiles(const std::string& folder, const std::string& programFolder,
                           const WrittenText& written);

// Ends the player of the working WAV file in folder that this editor
// started, waiting for it to go: true when a player was running and has
// ended, false when none ran (or it could not be asked).  Quiet.
bool EndPlayer(const std::string& folder);

// Stops the playing of the working WAV file in folder that this editor
// started (Esc in the edit box): the player that holds its one-player lock
// is asked to end.  Quiet; nothing happens when nothing plays.
void StopPlaying(const std::string& folder);

}  // namespace editor
