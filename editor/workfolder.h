// Where the editor writes its working files "pelmo.txt", "pelmo.wav" and
// "pelmo.mld".
//
// Beside the program, as always, when the user may write in the program
// folder (a build tree, a copy in the user's home).  An installed editor's
// folder belongs to root: then the working files go to a folder of the
// user's own, $XDG_RUNTIME_DIR/pelmo/, else the user's cache folder
// ($XDG_CACHE_HOME/pelmo/, ~/.cache/pelmo/).  The converter and readme.txt
// are always taken from the program folder.
#pragma once

#include <functional>
#include <string>

namespace editor {

// Whether the running user may write in a folder; the system's answer by
// default, replaceable in tests.
using FolderWritableCheck = std::function<bool(const std::string& folder)>;

// The folder for the working files, with one final separator.  Nothing is
// created.  environment answers the variables XDG_RUNTIME_DIR,
// XDG_CACHE_HOME and HOME.
std::string WorkFolder(const std::string& programFolder, const FolderWritableCheck& writable,
                       const std::function<std::string(const char* name)>& environment);
// The same with the system's own environment.
std::string WorkFolder(const std::string& programFolder, const FolderWritableCheck& writable);

// Makes the folder for the working files when it is missing (mode 0700);
// raises platform::EInOutError when it cannot.
void CreateWorkFolder(const std::string& workFolder);

}  // namespace editor
