// Where the editor writes its working files "pelmo.txt", "pelmo.wav" and
// "pelmo.mld".
//
// Beside the program, as always, when the user may write in the program
// folder and nobody else may (a build tree, a copy in the user's home), and
// no file of the user's holds one of those names there.  An
// installed editor's folder belongs to root: then the working files go to a
// folder of the user's own, $XDG_RUNTIME_DIR/pelmo/, else the user's cache
// folder ($XDG_CACHE_HOME/pelmo/, ~/.cache/pelmo/).  That folder is used
// only when it is a real folder (no link) of the user's that nobody else may
// enter; when someone else has taken its name, a fresh private folder under
// the temporary folder serves instead.  The converter and readme.txt are
// always taken from the program folder.
#pragma once

#include <functional>
#include <string>

#include "editor/core/workfiles.h"

namespace editor {

// Whether the working files may lie in a folder: the running user may write
// there and nobody else may.  The system's answer by default, replaceable in
// tests.
using FolderWritableCheck = std::function<bool(const std::string& folder)>;

// The usual folder for the working files, with one final separator.
// Nothing is created or checked but the program folder.  environment
// answers the variables XDG_RUNTIME_DIR, XDG_CACHE_HOME and HOME.
std::string WorkFolder(const std::string& programFolder, const FolderWritableCheck& writable,
                       const std::function<std::string(const char* name)>& environment);
// The same with the system's own environment.
std::string WorkFolder(const std::string& programFolder, const FolderWritableCheck& writable);

// The system's check for the program folder: writable by the user, and by
// nobody else.
bool FolderFitForWorkingFiles(const std::string& folder);

// The folder in which this run keeps its working files, with one final
// separator.  chosen (empty at first) stays while it is a private folder of
// the user's; the program folder serves while writable allows it and its
// working names are free or this run's own (workfiles.h); else the user's
// own working folder, made for the user alone when missing, or when that
// cannot be had a fresh private folder under the temporary folder.  Raises
// platform::EInOutError when no folder can be had.
std::string ChooseWorkFolder(const std::string& chosen, const std::string& programFolder,
                             const FolderWritableCheck& writable, const WrittenText& written);

// At closing: removes this run's working files from chosen (empty when
// nothing was written: then leftovers from the user's own working folder,
// which holds nothing else) and a folder made fresh for this run.  Files of
// the user's in the program folder stay.  Failures are ignored.
void RemoveWorkingFiles(const std::string& chosen, const std::string& programFolder, const WrittenText& written);

}  // namespace editor
