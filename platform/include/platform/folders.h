// Folders and the user's environment, for the editor's working files.
#pragma once

#include <string>

namespace platform {

// True when the running user may create and remove files in folder (an
// empty folder name means the current folder).
bool FolderWritable(const std::string& folder);

// Creates folder and the folders above it that are missing, each readable,
// writable and searchable by the user alone (mode 0700).  An existing folder
// is left as it is.  Raises EInOutError naming the folder that could not be
// made.
void CreatePrivateFolders(const std::string& folder);

// The value of an environment variable; empty when it is unset.
std::string EnvironmentVariable(const char* name);

// The running user's home folder as the user database gives it; empty when
// it gives none.
std::string UserHomeFolder();

}  // namespace platform
