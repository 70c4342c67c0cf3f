// File services on POSIX systems.
#include "platform/io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string SystemMessage(int code)
{
    return std::strerror(code);
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool RemoveFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0;
}

void ReplaceFile(const std::string& from, const std::string& to)
{
    // rename replaces the name itself: a link there is replaced, never followed.
    if (std::rename(from.c_str(), to.c_str()) != 0) throw EInOutError(errno, to, "cannot replace");
}

std::int64_t ModificationTime(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

std::int64_t FileSize(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

void BinaryFile::Open(const std::string& path, Mode mode, const char* action)
{
    CloseQuietly();
    path_ = path;
    const int flags = mode == Mode::Create ? O_RDWR | O_CREAT | O_TRUNC : (mode == Mode::Read ? O_RDONLY : O_RDWR);
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) Fail(errno, action);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        Fail(EISDIR, action);
    }
    fd_ = fd;
}


std::int64_t BinaryFile::Size() const
{
    if (fd_ < 0) Fail(EBADF, "cannot measure");
    struct stat st {};
    if (::fstat(fd_, &st) != 0) Fail(errno, "cannot measure");
    return st.st_size;
}

void BinaryFile::Seek(std::int64_t offset)
{
    if (fd_ < 0) Fail(EBADF, "cannot seek in");
    if (offset < 0 || ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
        Fail(offset < 0 ? EINVAL : errno, "cannot seek in");
}

void BinaryFile::SeekEnd()
{
    if (fd_ < 0) Fail(EBADF, "cannot seek in");
    if (::lseek(fd_, 0, SEEK_END) < 0) Fail(errno, "cannot seek in");
}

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
        if (put == 0) Fail(ENOSPC, "cannot write");
        done += static_cast<std::size_t>(put);
    }
}

void BinaryFile::Close()
{
    if (fd_ < 0) Fail(EBADF, "cannot close");
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) Fail(errno, "cannot close");
}

void BinaryFile::CloseQuietly() noexcept
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace platform
