// The mark and the hold that make a newly made file a working file of ours
// (working_files.h); used where the file is made.
#pragma once

namespace platform {

#ifndef _WIN32
#include <string>

// Makes a new working file at path, read and write, held by this process
// and marked as ours before it takes its name, so that a marked file nobody
// holds is a leftover even when the process is killed at once.  The open
// file, or -1 with errno set (EEXIST when the name is taken).  A file
// system without extended attributes keeps no mark.
int OpenNewWorking(const std::string& path);
#endif

}  // namespace platform
