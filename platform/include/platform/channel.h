// A one-way channel from a started program back to the program that started
// it: a pipe whose write end the started program inherits, named to it by an
// environment variable that holds the descriptor's (on Windows the handle's)
// number, so that its command line stays as its starter made it.  A program
// started by hand has no channel and runs as ever.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The variable that names the inherited write end.
inline constexpr char kChannelVariable[] = "PELMO_EDITOR_PIPE";

// The starter's end of a channel: the read end of the pipe, closed with it.
class ChannelReader {
public:
    enum class Read { Data, Nothing, Ended };

    ChannelReader() = default;
    explicit ChannelReader(std::intptr_t native) : native_(native) {}
    ChannelReader(ChannelReader&& other) noexcept : native_(other.native_) { other.native_ = -1; }
    ChannelReader& operator=(ChannelReader&& other) noexcept;
    ChannelReader(const ChannelReader&) = delete;
    ChannelReader& operator=(const ChannelReader&) = delete;
    ~ChannelReader() { Close(); }

    bool Open() const { return native_ != -1; }
    // The descriptor (POSIX) or the handle (Windows), for a window system's
    // watch of it.
    std::intptr_t Native() const { return native_; }
    // Appends what the writer has sent to out.  On POSIX systems it never
    // waits (Nothing: nothing there yet); on Windows it waits until bytes
    // come, so it is read on a thread of its own.  Ended once the writer has
    // closed its end (its program has ended) or the pipe failed.
    Read ReadSome(std::string& out);
    void Close();

private:
    std::intptr_t native_ = -1;
};

// Starts program with args as StartProgram does (process.h), handing it the
// write end of a new channel; the reader of the channel comes back.  Only
// the program started gets the write end.  Raises EInOutError ("cannot
// start", naming the program) when the pipe cannot be made or the program
// cannot be started.
#ifdef _WIN32
// The same with a whole command line, as StartCommandLine starts it.
ChannelReader StartCommandLineWithChannel(const std::string& program, const std::string& commandLine);

// A channel read on a thread of its own, since its reads wait: heard is
// called on that thread with each piece of bytes that comes, then once
// with ended set (no bytes) when the writer has gone.  Destroying it ends
// the reading at once, a read that waits cancelled, and waits for the
// thread: heard is never called once the destructor has begun.
class ChannelThread {
public:
    using Heard = std::function<void(std::string bytes, bool ended)>;
    // Raises EInOutError ("cannot read") when no thread can be made.
    ChannelThread(ChannelReader reader, Heard heard);
    ~ChannelThread();
    ChannelThread(const ChannelThread&) = delete;
    ChannelThread& operator=(const ChannelThread&) = delete;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    void* thread_ = nullptr;
};
#else
ChannelReader StartProgramWithChannel(const std::string& program, const std::vector<std::string>& args);
#endif

// The started program's end of a channel.
class ChannelWriter {
public:
    // Takes the channel the program was started with, if any: the variable
    // must name an open pipe (a descriptor or handle that is anything else
    // is left alone, and no path is ever opened from it).  The variable is
    // cleared and the write end kept from every program started from here
    // on, whether or not it is taken.  Null without a channel.
    static std::unique_ptr<ChannelWriter> TakeInherited();
    // The write end of a pipe the caller made (tests); the writer owns it.
    static std::unique_ptr<ChannelWriter> Adopt(std::intptr_t native);

    ~ChannelWriter();
    ChannelWriter(const ChannelWriter&) = delete;
    ChannelWriter& operator=(const ChannelWriter&) = delete;

    // Sends bytes as one write, never waiting: false when they were dropped
    // because the pipe is full or the reader has gone (which harms nothing
    // and ends nothing here).  A write of at most kAtomicBytes is never
    // split.
    bool Send(std::string_view bytes);
    static constexpr std::size_t kAtomicBytes = 512;

private:
    explicit ChannelWriter(std::intptr_t native);
    std::intptr_t native_;
};

// A pipe of this program's own, both ends, for tests: the reader as a
// starter holds it and the write end's native number.
struct TestPipe {
    ChannelReader reader;
    std::intptr_t writeEnd = -1;
};
TestPipe MakeTestPipe();

}  // namespace platform
