// File services for pelmo: files that raise EInOutError, carrying the kind
// of failure, the system's own error code and the path, whenever a checked
// operation fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// What went wrong, in terms every system shares.  Shared code raises by
// kind; the system's calls raise with their own code, whose kind is read
// from it.
enum class ErrorKind {
    Other,         // only the system's code tells
    NotFound,      // no such file, or no folder on its path
    AccessDenied,  // the user may not, or the file is read-only
    DiskFull,      // no room left to write
    NameTaken,     // another file holds the name
    ShortRead,     // the file ends before the bytes asked for
};

// The input/output error raised by every checked file operation.
class EInOutError : public std::runtime_error {
public:
    // A failure the system reported with its own error code.
    EInOutError(int code, std::string path, const std::string& action);
    // A failure found by the program itself: the system's code for the
    // kind goes with it where the system has one.
    EInOutError(ErrorKind kind, std::string path, const std::string& action);
    // The same failure told of another path or action.
    EInOutError(const EInOutError& cause, std::string path, const std::string& action);

    ErrorKind Kind() const noexcept { return kind_; }
    // The system's own code; 0 for a kind that has none on this system.
    int ErrorCode() const noexcept { return code_; }
    const std::string& Path() const noexcept { return path_; }
    // What failed, as the message words it ("cannot open", "cannot write", ...).
    const std::string& Action() const noexcept { return action_; }
    // Why, in words for the user: ErrorMessage(Kind(), ErrorCode()).
    std::string Reason() const;

private:
    ErrorKind kind_;
    int code_;
    std::string path_;
    std::string action_;
};

// The system's text for an error code.
std::string SystemMessage(int code);
// The reason of a failure: the system's text for its code, or the kind's
// own text when there is no code.
std::string ErrorMessage(ErrorKind kind, int code);
// The kind of a system error code, and the system's code for a kind (0 when
// the system has none).
ErrorKind KindOf(int code);
int NativeCode(ErrorKind kind);
// True when the error code says that there is no such file (or folder on
// its path).
bool IsNotFound(int code);

// True when path names an existing regular file (a folder is no file).
bool FileExists(const std::string& path);
// True when the name itself holds something that is neither a plain file
// nor a link: a folder, a pipe, a device.  Nothing is followed or opened.
bool NameHoldsNoPlainFile(const std::string& path);
// Unchecked: the result tells, nothing is raised.
bool RemoveFile(const std::string& path);
// Gives from the name to in one step, replacing a plain file or a link that
// holds that name (a link is replaced, never followed).  A read-only file, a
// folder or any other kind of file under to is left as it is: like every
// failure this raises EInOutError naming to.
void RenameOver(const std::string& from, const std::string& to);
// The time of the last change of a file's content, in nanoseconds of the
// system's clock; -1 when there is no such file.
std::int64_t ModificationTime(const std::string& path);
// The size of a file in bytes; -1 when there is no such file.
std::int64_t FileSize(const std::string& path);
// What tells one state of a plain file from another: the file itself (its
// device and number), its size and the time of its last change.  A file
// replaced, or changed in place, has another stamp.
struct FileStamp {
    std::uint64_t device = 0, file = 0;
    std::int64_t size = -1, time = -1;
    bool operator==(const FileStamp&) const = default;
};
// The stamp of the plain file path names itself; none for a link, anything
// but a plain file, or no file.
std::optional<FileStamp> StampOf(const std::string& path);
// path made absolute against the current folder (on Windows also with its
// "." and ".." steps resolved); the file need not exist.  Empty when the
// current folder cannot be had.
std::string AbsolutePath(const std::string& path);
// The files a command-line word names.  On Windows, whose command shell
// leaves patterns to the program, a word whose file name holds "*" or "?"
// names the plain files that match it, sorted by name (the word itself
// when none does); elsewhere the shell has done that, and a word is itself.
std::vector<std::string> MatchingFiles(const std::string& word);

// A binary file opened for block reads and writes.  Every failure, a short
// write included, raises EInOutError.  Other programs may open the same file
// meanwhile (no locks are taken).
#ifdef _WIN32
struct WorkingMark;
#endif

class BinaryFile {
public:
    BinaryFile() = default;
    ~BinaryFile();  // closes quietly
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    void Create(const std::string& path);     // create or truncate, read and write
    void OpenRead(const std::string& path);   // existing file, reading only
    void OpenUpdate(const std::string& path); // existing file, reading and writing

    // The opens below never reach a file through a link: a link under path
    // raises EInOutError, and so does anything but a plain file.
    // A new file, read and write.  False, with nothing opened, when the name
    // is taken already (by a link too).
    bool CreateNew(const std::string& path);
    // A working file, read and write: made new, marked as ours and held
    // while it is open (working_files.h).  A leftover of ours under path is
    // replaced; anything else there (a file of the user's, a link, a file
    // with other names too) stays as it is and raises, with EEXIST for a
    // plain file.
    void CreateWorking(const std::string& path);
    // A new working file, as CreateNew: false when the name is taken.
    bool CreateNewWorking(const std::string& path);
    // A file of the program's own that others may be reading (a working
    // text handed to another program), read and write: made, or an existing plain file emptied
    // in place.  A link, anything but a plain file, a read-only file or one
    // that has other names too (hard links) raises instead.
    void RewritePlain(const std::string& path);
    // An existing plain file, reading only.
    void OpenReadNoLink(const std::string& path);
    // An existing plain file, reading only, reached through links too.  The
    // open never waits: a pipe or a device raises at once.
    void OpenReadPlain(const std::string& path);

    const std::string& Path() const noexcept { return path_; }

    std::int64_t Size() const;
    void Seek(std::int64_t offset);
    void SeekEnd();

    // Reads up to count bytes; fewer at the end of the file is no error.
    std::size_t Read(void* buffer, std::size_t count);
    // Reads exactly count bytes; fewer raises EInOutError.
    void ReadExact(void* buffer, std::size_t count);
    // Writes all count bytes or raises EInOutError.
    void Write(const void* buffer, std::size_t count);

    void Close();        // raises when the file is not open or the close fails
    void CloseQuietly() noexcept;

private:
    [[noreturn]] void Fail(int code, const char* action) const;
    enum class Mode {
        Create,
        Read,
        Update,
        CreateNew,
        CreateWorking,
        ReadNoLink,
        CreateNewWorking,
        ReadPlain,
        RewritePlain
    };
    // False only for Mode::CreateNew when the name is taken.
    bool Open(const std::string& path, Mode mode, const char* action);

#ifdef _WIN32
    void* handle_ = nullptr;
    WorkingMark* mark_ = nullptr;  // a working file's record, kept as it is written
#else
    int fd_ = -1;
#endif
    std::string path_;
};

// A text read byte by byte through a buffer.  The text ends at the end of the
// file or at its first byte 0x1A, whichever comes first.
class TextReader {
public:
    TextReader() = default;
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    void Open(const std::string& path);
    void Rewind();
    bool Eof();
    std::uint8_t Read();  // only when !Eof()
    void Close();

private:
    bool Fill();

    BinaryFile file_;
    std::vector<std::uint8_t> buffer_;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    bool ended_ = false;
};

// The whole content of a file, or EInOutError.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);
// The same for a plain file of at most limit bytes: a larger one raises
// EInOutError "too large to open" with the system's code for a file too
// large.  The open never waits: a pipe or a device raises at once.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::size_t limit);
// Creates or replaces path with exactly these bytes, or EInOutError.
void WriteWholeFile(const std::string& path, const void* data, std::size_t size);
// Replaces the file path names with exactly these bytes in one step: they
// are written to a new file in the same folder, which then takes the name.
// A symbolic link is followed to the file it names, and that file is
// replaced, but only where the system follows links (never another user's
// link in a sticky folder that everybody may write); the replacement keeps
// the old file's permission bits.  Only a plain file is replaced: a folder,
// a pipe or a device under the name (or at the link's end) is refused before
// anything is written, and never waited for.  On any failure the old file
// stays whole, the new one is removed, and EInOutError names path.
void WriteFileReplacing(const std::string& path, const void* data, std::size_t size);

}  // namespace platform
