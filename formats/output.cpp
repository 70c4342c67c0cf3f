#include "formats/output.h"

#include <algorithm>
#include <string>
#include <cstring>

#include "platform/working_files.h"

namespace formats {

namespace {
constexpr std::size_t kBufferSize = 1 << 16;
}  // namespace

void MemorySink::Patch(std::uint64_t at, const std::uint8_t* data, std::size_t size)
{
    std::copy(data, data + size, bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

ReplacingFile::ReplacingFile(std::string path) : path_(std::move(path))
{
    // The temporary file is made new, under a name nobody holds: whatever
    // lies under "NAME.part" already (a file of the user's, a link) is
    // neither removed nor written through, and the next free name is taken.
    try {
        for (int attempt = 0;; ++attempt) {
            // Built by appending: GCC 12 at -O3 warns falsely on "." + string.
            temporary_ = path_;
            if (attempt > 0) temporary_.append(".").append(std::to_string(attempt));
            temporary_.append(".part");
            if (file_.CreateNewWorking(temporary_)) break;
            if (attempt == 100) throw platform::EInOutError(platform::ErrorKind::NameTaken, temporary_, "cannot create");
        }
    } catch (const platform::EInOutError& e) {
        throw platform::EInOutError(e, path_, "cannot create");
    }
    open_ = true;
    buffer_.resize(kBufferSize);
}

ReplacingFile::~ReplacingFile()
{
    if (open_) {
        file_.CloseQuietly();
        platform::RemoveFile(temporary_);
    }
}

void ReplacingFile::Fail(const platform::EInOutError& e, const char* action)
{
    if (open_) {
        file_.CloseQuietly();
        platform::RemoveFile(temporary_);
        open_ = false;
    }
    throw platform::EInOutError(e, path_, action);
}

void ReplacingFile::Flush()
{
    if (used_ == 0) return;
    try {
        file_.Write(buffer_.data(), used_);
    } catch (const platform::EInOutError& e) {
        Fail(e, "cannot write");
    }
    written_ += used_;
    used_ = 0;
}

void ReplacingFile::Put(const std::uint8_t* data, std::size_t size)
{
    if (used_ + size > kBufferSize) Flush();
    if (size >= kBufferSize) {
        try {
            file_.Write(data, size);
        } catch (const platform::EInOutError& e) {
            Fail(e, "cannot write");
        }
        written_ += size;
        return;
    }
    std::memcpy(buffer_.data() + used_, data, size);
    used_ += size;
}

void ReplacingFile::Patch(std::uint64_t at, const std::uint8_t* data, std::size_t size)
{
    if (at >= written_) {
        std::memcpy(buffer_.data() + (at - written_), data, size);
        return;
    }
    Flush();
    try {
        file_.Seek(static_cast<std::int64_t>(at));
        file_.Write(data, size);
        file_.SeekEnd();
    } catch (const platform::EInOutError& e) {
        Fail(e, "cannot write");
    }
}

void ReplacingFile::Commit()
{
    Flush();
    try {
        file_.Close();
    } catch (const platform::EInOutError& e) {
        Fail(e, "cannot write");
    }
    open_ = false;
    try {
        // The file becomes the user's: a leftover no more.
        platform::PutInPlace(temporary_, path_);
    } catch (const platform::EInOutError&) {
        platform::RemoveFile(temporary_);
        throw;
    }
}

}  // namespace formats
