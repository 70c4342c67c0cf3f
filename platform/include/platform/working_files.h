// Working files: the files the programs make beside the user's files while a
// conversion runs.  Each is made new (BinaryFile::CreateWorking or
// CreateNewWorking) and marked as ours, so that a later run can tell a
// leftover of a killed run, which it may remove, from a file of the user's
// or of a run still going, which it never empties or deletes.  On POSIX
// systems the mark is an extended attribute holding a random token of the
// run that made the file; the run keeps a record under that token in the
// user's runtime folder, locked while the run has working files and listing
// the files it made, so that a mark set or copied by anybody else proves
// nothing.  Where the file system keeps no extended attributes, no file is
// recognised as a leftover.  On Windows the mark is a record in the user's
// own folder, named by the file's volume and index and holding its folder,
// its name, its run and what the job last knew of the file, all its bytes
// included (a leftover is a file that still agrees with all of it, that the
// user owns and whose run is over), kept only on volumes whose indexes last
// and that keep owners (NTFS, ReFS); an open working file is held, and
// nobody else can then open it alone.
#pragma once

#include <string>

namespace platform {

// What lies under a name that a working file is to take.
enum class NameHolder {
    Nothing,     // free
    Leftover,    // a working file of ours that nobody holds: it may go
    Busy,        // a working file of a run that still runs
    Link,        // a symbolic link (or another reparse point)
    HardLinked,  // a plain file with other names too
    NoPlainFile, // a folder, a device, a pipe
    UsersFile,   // a plain file we did not make
    Unproven,    // a plain file where no marks are kept: nothing tells a
                 // leftover of ours from a file of the user's
};
NameHolder InspectName(const std::string& path);

// True for a file name that working files take: "zo*.tmp", "*.part",
// "*.dat", "zowavS.wav" and "zoplus.wav", in any case.
bool IsWorkingFileName(const std::string& name);

// Removes path when it holds a leftover of ours; true when the name is free
// afterwards.
bool ClearLeftover(const std::string& path);

// Removes the leftovers of ours in folder (ends in a separator, or empty for
// the current folder) under working file names.  Files of runs that still
// run, and every file of the user's, stay.
void RemoveLeftovers(const std::string& folder);

// Takes the mark off a working file that is about to become a file of the
// user's (renamed into place), and on POSIX systems gives it the permissions
// of the user's new files.  Quiet.
void Unmark(const std::string& path);

// Gives a working file the user's name: renamed over name, then unmarked.  A
// program ended in between leaves a whole file of the user's under name, or
// the working file still marked as ours, never an unmarked file under a
// working name that would stand in the next job's way.  Throws as RenameOver.
void PutInPlace(const std::string& working, const std::string& name);

// True when a and b name one and the same file (through links, or as hard
// links of each other); false when either does not exist.
bool SameFile(const std::string& a, const std::string& b);

// The path with every symbolic link on it resolved; path itself when that
// cannot be had (no such file).
std::string RealPath(const std::string& path);

// True when path names a plain file that is read-only: no write permission
// at all (as the Windows attribute), whoever the user is.
bool IsReadOnlyFile(const std::string& path);

// 0 when path exists (whatever it is); else the system's error code.
int PathError(const std::string& path);

}  // namespace platform
