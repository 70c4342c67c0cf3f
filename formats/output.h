// Where the converter's files are written: a byte sink that can go back and
// fill in a size it only knows at the end, in memory or as a file that takes
// its name only when it is complete.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/io.h"

namespace formats {

class Sink {
public:
    virtual ~Sink() = default;
    virtual void Put(const std::uint8_t* data, std::size_t size) = 0;
    void Put(const std::vector<std::uint8_t>& bytes) { Put(bytes.data(), bytes.size()); }
    void Put(std::initializer_list<std::uint8_t> bytes) { Put(bytes.begin(), bytes.size()); }
    // The count of bytes put so far.
    virtual std::uint64_t Position() const = 0;
    // Overwrites bytes already put, from offset at.
    virtual void Patch(std::uint64_t at, const std::uint8_t* data, std::size_t size) = 0;
};

// Counts and forgets: for working out sizes before writing.
class CountingSink final : public Sink {
public:
    using Sink::Put;
    void Put(const std::uint8_t*, std::size_t size) override { size_ += size; }
    std::uint64_t Position() const override { return size_; }
    void Patch(std::uint64_t, const std::uint8_t*, std::size_t) override {}

private:
    std::uint64_t size_ = 0;
};

class MemorySink final : public Sink {
public:
    using Sink::Put;
    void Put(const std::uint8_t* data, std::size_t size) override { bytes.insert(bytes.end(), data, data + size); }
    std::uint64_t Position() const override { return bytes.size(); }
    void Patch(std::uint64_t at, const std::uint8_t* data, std::size_t size) override;
    std::vector<std::uint8_t> bytes;
};

// A file written under a temporary name beside path (path + ".part") and
// renamed into place by Commit, so that path keeps what it held until the new
// file is complete.  Dropped without Commit, the temporary file is removed.
// Every failure raises platform::EInOutError naming path.
class ReplacingFile final : public Sink {
public:
    explicit ReplacingFile(std::string path);
    ~ReplacingFile() override;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    using Sink::Put;
    void Put(const std::uint8_t* data, std::size_t size) override;
    std::uint64_t Position() const override { return written_ + used_; }
    void Patch(std::uint64_t at, const std::uint8_t* data, std::size_t size) override;
    void Commit();

private:
    void Flush();
    [[noreturn]] void Fail(const platform::EInOutError& e, const char* action);

    std::string path_;
    std::string temporary_;
    platform::BinaryFile file_;
    std::vector<std::uint8_t> buffer_;
    std::size_t used_ = 0;      // bytes of buffer_ not yet written
    std::uint64_t written_ = 0;
    bool open_ = false;
};

}  // namespace formats
