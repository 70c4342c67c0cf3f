/*
 * Reads and writes files through system descriptors and turns failures of an open file into
 * EInOutError. A BinaryFile owns one descriptor, with -1 standing for closed; Open sets it along
 * with the path that later error messages name, and operations on a closed file fail with EBADF.
 * TextReader sits on top, handing out single bytes from a buffer that it refills through
 * BinaryFile::Read, and treats the byte 0x1A as the end of the text. The whole-file helpers run
 * open, transfer and close in one call.
 */
#include "platform/io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include <io.h>
// Without this flag the Windows runtime would translate line ends and alter binary data.
#define PELMO_O_BINARY O_BINARY
#else
#define PELMO_O_BINARY 0
#endif

namespace platform {

namespace {
constexpr std::size_t kTextBufferSize = 65536;

std::string Describe(int code, const std::string& path, const std::string& action)
{
    std::string text = action + " \"" + path + "\": " + std::strerror(code);
    return text;
}
}  // namespace

// The base class is built before the members, so the message is made from path before path is
// moved away.
EInOutError::EInOutError(int code, std::string path, const std::string& action)
    : std::runtime_error(Describe(code, path, action)), code_(code), path_(std::move(path))
{
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DeleteFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0;
}

BinaryFile::~BinaryFile()
{
    CloseQuietly();
}

void BinaryFile::Fail(int code, const char* action) const
{
    throw EInOutError(code, path_, action);
}

void BinaryFile::Open(const std::string& path, int flags, const char* action)
{
    CloseQuietly();
    // Stored before the open is tried, because Fail takes the name for its message from here.
    path_ = path;
    int fd;
    do {
        fd = ::open(path.c_str(), flags | PELMO_O_BINARY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) Fail(errno, action);
    struct stat st {};
    // POSIX lets a folder be opened for reading; it is refused here rather than at the first read.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        Fail(EISDIR, action);
    }
    fd_ = fd;
}

void BinaryFile::Create(const std::string& path)
{
    Open(path, O_RDWR | O_CREAT | O_TRUNC, "cannot create");
}

void BinaryFile::OpenRead(const std::string& path)
{
    Open(path, O_RDONLY, "cannot open");
}

void BinaryFile::OpenUpdate(const std::string& path)
{
    Open(path, O_RDWR, "cannot open");
}

std::int64_t BinaryFile::Size() const
{
    if (fd_ < 0) Fail(EBADF, "cannot measure");
    struct stat st {};
    if (::fstat(fd_, &st) != 0) Fail(errno, "cannot measure");
    return st.st_size;
}

std::int64_t BinaryFile::Position() const
{
    if (fd_ < 0) Fail(EBADF, "cannot seek in");
    off_t pos = ::lseek(fd_, 0, SEEK_CUR);
    if (pos < 0) Fail(errno, "cannot seek in");
    return pos;
}

void BinaryFile::Seek(std::int64_t offset)
{
    if (fd_ < 0) Fail(EBADF, "cannot seek in");
    // A negative offset never reaches lseek, so errno would be stale then and EINVAL is reported
    // instead.
    if (offset < 0 || ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
        Fail(offset < 0 ? EINVAL : errno, "cannot seek in");
}

void BinaryFile::SeekEnd()
{
    if (fd_ < 0) Fail(EBADF, "cannot seek in");
    if (::lseek(fd_, 0, SEEK_END) < 0) Fail(errno, "cannot seek in");
}

bool BinaryFile::AtEnd() const
{
    // The position can lie beyond the size after a Seek past the end, hence not a plain equality.
    return Position() >= Size();
}

// Loops because one read may deliver less than asked. A result below count therefore means the end
// of the file, since errors throw.
std::size_t BinaryFile::Read(void* buffer, std::size_t count)
{
    if (fd_ < 0) Fail(EBADF, "cannot read");
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        ssize_t got = ::read(fd_, out + done, count - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            Fail(errno, "cannot read");
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void BinaryFile::ReadExact(void* buffer, std::size_t count)
{
    if (Read(buffer, count) != count) Fail(EIO, "cannot read past the end of");
}

void BinaryFile::Write(const void* buffer, std::size_t count)
{
    if (fd_ < 0) Fail(EBADF, "cannot write");
    const auto* in = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        ssize_t put = ::write(fd_, in + done, count - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            Fail(errno, "cannot write");
        }
        // A write that takes nothing would repeat this loop for ever, so it is reported as a full
        // disk.
        if (put == 0) Fail(ENOSPC, "cannot write");
        done += static_cast<std::size_t>(put);
    }
}

void BinaryFile::Close()
{
    if (fd_ < 0) Fail(EBADF, "cannot close");
    int fd = fd_;
    // Cleared before closing, so that when Fail throws the destructor does not close the same
    // number again, which might by then belong to another file.
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) Fail(errno, "cannot close");
}

void BinaryFile::CloseQuietly() noexcept
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void TextReader::Open(const std::string& path)
{
    file_.OpenRead(path);
    buffer_.resize(kTextBufferSize);
    pos_ = len_ = 0;
    ended_ = false;
}

void TextReader::Rewind()
{
    file_.Seek(0);
    pos_ = len_ = 0;
    ended_ = false;
}

bool TextReader::Fill()
{
    // Replaces the whole buffer, so it may be called only once pos_ has reached len_; Eof keeps to
    // that.
    len_ = file_.Read(buffer_.data(), buffer_.size());
    pos_ = 0;
    return len_ > 0;
}

bool TextReader::Eof()
{
    if (ended_) return true;
    if (pos_ >= len_ && !Fill()) {
        ended_ = true;
        return true;
    }
    // The marker is looked at but not consumed, and ended_ stays set until Open or Rewind. Of the
    // bytes 41 1A 42 (hex) only the first is ever delivered.
    if (buffer_[pos_] == 0x1A) ended_ = true;
    return ended_;
}

std::uint8_t TextReader::Read()
{
    // The end gives the same value as the marker, so a caller may stop on 0x1A without asking Eof
    // first.
    if (Eof()) return 0x1A;
    return buffer_[pos_++];
}

void TextReader::Close()
{
    file_.Close();
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path)
{
    BinaryFile f;
    f.OpenRead(path);
    std::vector<std::uint8_t> data;
    std::uint8_t block[65536];
    for (;;) {
        std::size_t got = f.Read(block, sizeof block);
        if (got == 0) break;
        data.insert(data.end(), block, block + got);
    }
    // Closed explicitly so that an error is thrown; the destructor would swallow it.
    f.Close();
    return data;
}

void WriteWholeFile(const std::string& path, const void* data, std::size_t size)
{
    BinaryFile f;
    f.Create(path);
    f.Write(data, size);
    f.Close();
}

}  // namespace platform
