// The mark and the hold that make a newly made file a working file of ours
// (working_files.h); used where the file is made.
#pragma once

#include <cstddef>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace platform {

// Removes path when it holds a leftover of ours, so that a new working file
// may take the name; true when the name is free afterwards.  The same as
// working_files.h offers everyone: the file code that makes working files
// needs it without the rest of that module, which is built on the files.
bool ClearLeftover(const std::string& path);

#ifndef _WIN32

// Makes a new working file at path, read and write, listed in this run's
// record and marked as ours before it takes its name, so that it is known
// as a leftover once the run has ended, even when it is killed at once.  The open
// file, or -1 with errno set (EEXIST when the name is taken).  A file
// system without extended attributes keeps no mark.
int OpenNewWorking(const std::string& path);
// The file st describes, a working file of this run's or any other file, is
// gone or the user's now: the run's record need not know it any more.
void ForgetWorking(const struct stat& st);
#else

// Readies the marking of working files (the records' folder), so that
// little time passes between a file's making and its mark.
void ReadyToMark();

// The mark of a working file while it is open: its record, kept as the
// file is written.
struct WorkingMark;

// Marks the working file just made at path, open as handle, as ours; its
// mark, or nullptr where none is kept.  Quiet: a file left unmarked is only
// never taken for a leftover.
WorkingMark* MarkWorking(void* handle, const std::string& path);
// Brings the mark up to date before count bytes of data are written through
// handle, the file's: it then knows the file before and after the write.
void NoteWriting(WorkingMark* mark, void* handle, const void* data, std::size_t count);
// Lets the mark go as the file open as handle is about to be closed; its
// record stays, knowing the file as it is.
void EndMark(WorkingMark* mark, void* handle) noexcept;

// Where the mark of the file at path would lie when it has a working
// file's name (to be removed with the file); empty otherwise.
std::string WorkingRecord(const std::string& path);

// The mark of a working file about to be renamed from from to to holds
// both names until the rename is done (BeforeRename); it then follows the
// file to another working file's name and is taken off under any other
// (FollowRename).
void BeforeRename(const std::string& from, const std::string& to);
void FollowRename(const std::string& from, const std::string& to);
#endif

}  // namespace platform
