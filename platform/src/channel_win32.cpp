// The channel to the editor on Windows: an anonymous pipe.
#include "platform/channel.h"

#include <windows.h>

#include <cstdlib>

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
