// The channel back to a program's starter on POSIX systems: a pipe.
#include "platform/channel.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

#include "platform/io.h"

namespace platform {

namespace {

// A descriptor number as the variable holds it: decimal digits only.
int DescriptorNumber(const char* text)
{
    if (!text || !*text) return -1;
    long n = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return -1;
        n = n * 10 + (*c - '0');
        if (n > 1 << 20) return -1;
    }
    return static_cast<int>(n);
}

// True when a standard stream is the pipe st describes: the same pipe under
// another number, whose mode the channel must not change.
bool StandardStreamIs(const struct stat& st)
{
    for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        struct stat other;
        if (::fstat(stream, &other) == 0 && other.st_dev == st.st_dev && other.st_ino == st.st_ino) return true;
    }
    return false;
}

// The write end of a pipe of its own: no standard stream (by number or as
// the same pipe), no file, no socket, nothing opened for reading.
bool IsPipeWriteEnd(int fd)
{
    if (fd <= STDERR_FILENO) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode) || StandardStreamIs(st)) return false;
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) == O_WRONLY;
}

}  // namespace

ChannelReader& ChannelReader::operator=(ChannelReader&& other) noexcept
{
    if (this != &other) {
        Close();
        native_ = other.native_;
        other.native_ = -1;
    }
    return *this;
}

void ChannelReader::Close()
{
    if (native_ != -1) ::close(static_cast<int>(native_));
    native_ = -1;
}

ChannelReader::Read ChannelReader::ReadSome(std::string& out)
{
    if (native_ == -1) return Read::Ended;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(native_), buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
            return Read::Data;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Read::Nothing;
        return Read::Ended;
    }
}

std::unique_ptr<ChannelWriter> ChannelWriter::TakeInherited()
{
    const int fd = DescriptorNumber(std::getenv(kChannelVariable));
    ::unsetenv(kChannelVariable);
    if (fd < 0 || !IsPipeWriteEnd(fd)) return nullptr;
    return Adopt(fd);
}

std::unique_ptr<ChannelWriter> ChannelWriter::Adopt(std::intptr_t native)
{
    const int fd = static_cast<int>(native);
    // Kept from every program started from here on, and never waited on.
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<ChannelWriter>(new ChannelWriter(native));
}

ChannelWriter::ChannelWriter(std::intptr_t native) : native_(native) {}

ChannelWriter::~ChannelWriter()
{
    ::close(static_cast<int>(native_));
}

bool ChannelWriter::Send(std::string_view bytes)
{
    // A reader that has gone raises SIGPIPE: held back on this thread, and
    // taken away again when this write raised it.
    sigset_t pipeSignal, before, pending;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    sigpending(&pending);
    const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;
    ssize_t n;
    while ((n = ::write(static_cast<int>(native_), bytes.data(), bytes.size())) < 0 && errno == EINTR) {
    }
    if (n < 0 && errno == EPIPE && !pendingBefore) {
        const struct timespec none{};
        while (sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return n == static_cast<ssize_t>(bytes.size());
}

TestPipe MakeTestPipe()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw EInOutError(errno, "pipe", "cannot make");
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    TestPipe pipe;
    pipe.reader = ChannelReader(ends[0]);
    pipe.writeEnd = ends[1];
    return pipe;
}

}  // namespace platform
