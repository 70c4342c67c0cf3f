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

namespace {

// A file with no write permission at all is read-only, as the Windows
// attribute is, even for a user whom the system lets write anything.
bool ReadOnly(const struct stat& st, const std::string& path)
{
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
}

}  // namespace

void ReplaceFile(const std::string& from, const std::string& to)
{
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) throw EInOutError(EISDIR, to, "cannot replace");
        if (!S_ISREG(st.st_mode)) throw EInOutError(EEXIST, to, "cannot replace");
        if (ReadOnly(st, to)) throw EInOutError(EACCES, to, "cannot replace");
    }
    // rename replaces the name itself: a link there is replaced, never followed.
    if (std::rename(from.c_str(), to.c_str()) != 0) throw EInOutError(errno, to, "cannot replace");
}

std::int64_t ModificationTime(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool BinaryFile::Open(const std::string& path, Mode mode, const char* action)
{
    CloseQuietly();
    path_ = path;
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::Update: flags |= O_RDWR; break;
    // Emptied only once it is known to be a plain file of its own; a FIFO
    // must not block the open.
    case Mode::CreateWorking: flags |= O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK; break;
    case Mode::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
    case Mode::ReadNoLink: flags |= O_RDONLY | O_NOFOLLOW | O_NONBLOCK; break;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && mode == Mode::CreateNew && errno == EEXIST) return false;
    if (fd < 0) Fail(errno, action);
    struct stat st {};
    int code = 0;
    if (::fstat(fd, &st) != 0) {
        code = errno;
    } else if (S_ISDIR(st.st_mode)) {
        code = EISDIR;
    } else if (mode == Mode::CreateWorking || mode == Mode::ReadNoLink) {
        if (!S_ISREG(st.st_mode))
            code = EEXIST;
        else if (mode == Mode::CreateWorking && st.st_nlink > 1)
            code = EMLINK;
        else if (mode == Mode::CreateWorking && ReadOnly(st, path))
            code = EACCES;
        else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
            code = errno;
        else if (mode == Mode::CreateWorking && ::ftruncate(fd, 0) != 0)
            code = errno;
    }
    if (code != 0) {
        ::close(fd);
        Fail(code, action);
    }
    fd_ = fd;
    return true;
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
