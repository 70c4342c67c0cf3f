// The channel back to a program's starter on Windows: an anonymous pipe.
#include "platform/channel.h"

#include <windows.h>

#include <cstdlib>
#include <mutex>

#include "platform/io.h"

namespace platform {

namespace {

// A handle's number as the variable holds it: decimal digits only.
HANDLE HandleNumber(const char* text)
{
    if (!text || !*text) return nullptr;
    std::uintptr_t n = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9' || n > (UINTPTR_MAX - 9) / 10) return nullptr;
        n = n * 10 + static_cast<std::uintptr_t>(*c - '0');
    }
    return reinterpret_cast<HANDLE>(n);
}

// A pipe that is none of the program's standard handles.
bool IsChannelPipe(HANDLE h)
{
    if (!h || h == INVALID_HANDLE_VALUE) return false;
    for (DWORD standard : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE})
        if (GetStdHandle(standard) == h) return false;
    DWORD flags = 0;
    if (!GetHandleInformation(h, &flags)) return false;
    return GetFileType(h) == FILE_TYPE_PIPE;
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
    if (native_ != -1) CloseHandle(reinterpret_cast<HANDLE>(native_));
    native_ = -1;
}

ChannelReader::Read ChannelReader::ReadSome(std::string& out)
{
    if (native_ == -1) return Read::Ended;
    char buffer[4096];
    DWORD n = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(native_), buffer, sizeof buffer, &n, nullptr) || n == 0)
        return Read::Ended;
    out.append(buffer, n);
    return Read::Data;
}

struct ChannelThread::Shared {
    ChannelReader reader;
    Heard heard;
    std::mutex mutex;
    bool stopping = false;

    // Reads until the writer has gone or the owner stops the reading.
    void Read()
    {
        for (;;) {
            std::string bytes;
            const ChannelReader::Read read = reader.ReadSome(bytes);
            std::lock_guard<std::mutex> hold(mutex);
            if (stopping) return;
            if (read != ChannelReader::Read::Data) {
                heard({}, true);
                return;
            }
            heard(std::move(bytes), false);
        }
    }
};

namespace {

DWORD WINAPI RunTask(LPVOID parameter)
{
    const std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(parameter));
    try {
        (*task)();
    } catch (...) {
        // A lack of memory ends the reading quietly.
    }
    return 0;
}

}  // namespace

ChannelThread::ChannelThread(ChannelReader reader, Heard heard)
    : shared_(std::make_shared<Shared>())
{
    shared_->reader = std::move(reader);
    shared_->heard = std::move(heard);
    // The thread holds what it reads: should it outlive this object, it
    // still reads into something of its own.
    auto task = std::make_unique<std::function<void()>>([shared = shared_] { shared->Read(); });
    thread_ = CreateThread(nullptr, 0, RunTask, task.get(), 0, nullptr);
    if (!thread_) throw EInOutError(static_cast<int>(GetLastError()), "channel", "cannot read");
    task.release();
}

ChannelThread::~ChannelThread()
{
    {
        std::lock_guard<std::mutex> hold(shared_->mutex);
        shared_->stopping = true;
    }
    const HANDLE thread = thread_;
    // A read that waits is cancelled; one just about to begin is caught by
    // the next try.  Where reads cannot be cancelled the thread is left to
    // end with its channel, telling nobody.
    while (WaitForSingleObject(thread, 0) == WAIT_TIMEOUT) {
        if (!CancelSynchronousIo(thread) && GetLastError() != ERROR_NOT_FOUND) break;
        if (WaitForSingleObject(thread, 20) != WAIT_TIMEOUT) break;
    }
    CloseHandle(thread);
}

std::unique_ptr<ChannelWriter> ChannelWriter::TakeInherited()
{
    char value[32];
    const DWORD n = GetEnvironmentVariableA(kChannelVariable, value, sizeof value);
    SetEnvironmentVariableA(kChannelVariable, nullptr);
    _putenv((std::string(kChannelVariable) + "=").c_str());
    if (n == 0 || n >= sizeof value) return nullptr;
    const HANDLE h = HandleNumber(value);
    if (!IsChannelPipe(h)) return nullptr;
    return Adopt(reinterpret_cast<std::intptr_t>(h));
}

std::unique_ptr<ChannelWriter> ChannelWriter::Adopt(std::intptr_t native)
{
    const HANDLE h = reinterpret_cast<HANDLE>(native);
    // Kept from every program started from here on, and never waited on:
    // a full pipe takes nothing and the write returns at once.
    SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
    DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
    SetNamedPipeHandleState(h, &mode, nullptr, nullptr);
    return std::unique_ptr<ChannelWriter>(new ChannelWriter(native));
}

ChannelWriter::ChannelWriter(std::intptr_t native) : native_(native) {}

ChannelWriter::~ChannelWriter()
{
    CloseHandle(reinterpret_cast<HANDLE>(native_));
}

bool ChannelWriter::Send(std::string_view bytes)
{
    DWORD written = 0;
    return WriteFile(reinterpret_cast<HANDLE>(native_), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) &&
           written == bytes.size();
}

TestPipe MakeTestPipe()
{
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, nullptr, 0)) throw EInOutError(static_cast<int>(GetLastError()), "pipe", "cannot make");
    TestPipe pipe;
    pipe.reader = ChannelReader(reinterpret_cast<std::intptr_t>(readEnd));
    pipe.writeEnd = reinterpret_cast<std::intptr_t>(writeEnd);
    return pipe;
}

}  // namespace platform
