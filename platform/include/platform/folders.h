// Folders and the user's environment: folders only the user may enter or
// change, made and tested, and where the user's home and variables point.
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

// True when folder is a real folder (not a link) that belongs to the running
// user and that nobody else may enter: no permission for group or others.
bool IsPrivateFolder(const std::string& folder);

// True when folder (a link followed) belongs to the running user and nobody
// else may create, rename or remove files in it.
bool IsUnsharedFolder(const std::string& folder);

// True when folder, and every folder above it, belongs to the running user
// or to the administrator and nobody else may create, rename or remove files
// in it (a folder where anybody may create files of their own but touch
// nobody else's, as /tmp, counts too).  A folder that is not there is
// not.
bool OnlyUserOrAdministratorCanChange(const std::string& folder);

// Makes a new private folder (mode 0700) whose name is prefix followed by
// six characters of its own, and gives that name.  Raises EInOutError when
// it cannot.
std::string CreateFreshPrivateFolder(const std::string& prefix);

// Makes folder for the user alone (mode 0700) unless it is there already;
// true when it is then a private folder (IsPrivateFolder).  The folders
// above it must exist.
bool MakePrivateFolder(const std::string& folder);

// Removes folder when it is empty; unchecked: the result tells.
bool RemoveEmptyFolder(const std::string& folder);

// The value of an environment variable; empty when it is unset.
std::string EnvironmentVariable(const char* name);

// The running user's home folder as the user database gives it; empty when
// it gives none.
std::string UserHomeFolder();

}  // namespace platform
