// File services shared by every system: the error type, the buffered text
// reader and whole-file helpers.
#include "platform/io.h"

#include <filesystem>

namespace platform {

namespace {
constexpr std::size_t kTextBufferSize = 65536;
}  // namespace

namespace {

std::string Message(const std::string& action, const std::string& path, const std::string& reason)
{
    return action + " \"" + path + "\": " + reason;
}

// The words for a kind that comes with no code of the system's.
const char* KindText(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::NotFound: return "No such file or folder";
    case ErrorKind::AccessDenied: return "Access denied";
    case ErrorKind::DiskFull: return "No space left on the disk";
    case ErrorKind::NameTaken: return "Another file holds the name";
    case ErrorKind::ShortRead: return "Unexpected end of file";
    case ErrorKind::Other: break;
    }
    return "Input/output error";
}

}  // namespace

// Code 0 means that the system has no code for the kind, as with ShortRead, and the fixed words
// are used.
std::string ErrorMessage(ErrorKind kind, int code)
{
    return code != 0 ? SystemMessage(code) : KindText(kind);
}

// KindOf is asked twice because the base class, which needs the kind for its text, is built before
// kind_.
EInOutError::EInOutError(int code, std::string path, const std::string& action)
    : std::runtime_error(Message(action, path, ErrorMessage(KindOf(code), code))),
      kind_(KindOf(code)),
      code_(code),
      path_(std::move(path)),
      action_(action)
{
}

EInOutError::EInOutError(ErrorKind kind, std::string path, const std::string& action)
    : std::runtime_error(Message(action, path, ErrorMessage(kind, NativeCode(kind)))),
      kind_(kind),
      code_(NativeCode(kind)),
      path_(std::move(path)),
      action_(action)
{
}

// Retells a failure under another path and action while keeping the kind, code and reason of the
// cause, so callers can still tell a missing file from a full disk.
EInOutError::EInOutError(const EInOutError& cause, std::string path, const std::string& action)
    : std::runtime_error(Message(action, path, cause.Reason())),
      kind_(cause.kind_),
      code_(cause.code_),
      path_(std::move(path)),
      action_(action)
{
}

bool IsNotFound(int code)
{
    return KindOf(code) == ErrorKind::NotFound;
}

std::string EInOutError::Reason() const
{
    return ErrorMessage(kind_, code_);
}

BinaryFile::~BinaryFile()
{
    CloseQuietly();
}

void BinaryFile::Fail(int code, const char* action) const
{
    throw EInOutError(code, path_, action);
}

void BinaryFile::Create(const std::string& path)
{
    Open(path, Mode::Create, "cannot create");
}

void BinaryFile::OpenRead(const std::string& path)
{
    Open(path, Mode::Read, "cannot open");
}

void BinaryFile::OpenUpdate(const std::string& path)
{
    Open(path, Mode::Update, "cannot open");
}

// False means only that the name is taken; other failures throw.
bool BinaryFile::CreateNew(const std::string& path)
{
    return Open(path, Mode::CreateNew, "cannot create");
}

// Returns nothing, so a taken name that cannot be cleared throws here, whereas CreateNewWorking
// reports it as false.
void BinaryFile::CreateWorking(const std::string& path)
{
    Open(path, Mode::CreateWorking, "cannot create");
}

bool BinaryFile::CreateNewWorking(const std::string& path)
{
    return Open(path, Mode::CreateNewWorking, "cannot create");
}

// Unlike Create, the open goes through Mode::RewritePlain, which checks what lies under the name
// before emptying it.
void BinaryFile::RewritePlain(const std::string& path)
{
    Open(path, Mode::RewritePlain, "cannot create");
}

void BinaryFile::OpenReadPlain(const std::string& path)
{
    Open(path, Mode::ReadPlain, "cannot open");
}

// Differs from OpenReadPlain in that a link as the last part of the path is refused, not followed.
void BinaryFile::OpenReadNoLink(const std::string& path)
{
    Open(path, Mode::ReadNoLink, "cannot open");
}

void BinaryFile::ReadExact(void* buffer, std::size_t count)
{
    // The kind is given instead of a code, so the message reads "Unexpected end of file". The
    // bytes that were there have been read, and the position has moved past them.
    if (Read(buffer, count) != count) throw EInOutError(ErrorKind::ShortRead, path_, "cannot read past the end of");
}

void TextReader::Open(const std::string& path)
{
    // Opening a pipe would wait for a writer: only a plain file is read.
    file_.OpenReadPlain(path);
    buffer_.resize(kTextBufferSize);
    pos_ = len_ = 0;
    ended_ = false;
}

void TextReader::Rewind()
{
    // The buffered bytes belong to the old position, so they are dropped together with the seek.
    file_.Seek(0);
    pos_ = len_ = 0;
    ended_ = false;
}

bool TextReader::Fill()
{
    // A count of 0 is the end of the file; a read error throws out of here instead.
    len_ = file_.Read(buffer_.data(), buffer_.size());
    pos_ = 0;
    return len_ > 0;
}

bool TextReader::Eof()
{
    if (ended_) return true;
    // The buffer is refilled only when used up, so asking Eof repeatedly loses no bytes.
    if (pos_ >= len_ && !Fill()) {
        ended_ = true;
        return true;
    }
    // The first 0x1A ends the text even when more bytes follow; pos_ stays on it.
    if (buffer_[pos_] == 0x1A) ended_ = true;
    return ended_;
}

std::uint8_t TextReader::Read()
{
    if (Eof()) return 0x1A;
    // Eof has just made sure that pos_ is below len_, refilling if needed.
    return buffer_[pos_++];
}

void TextReader::Close()
{
    file_.Close();
}

bool NameHoldsNoPlainFile(const std::string& path)
{
    std::error_code ec;
    // The name itself is examined, not what a link leads to. A folder, pipe or device gives true;
    // a plain file, a link, a free name or a failed query gives false.
    const auto type = std::filesystem::symlink_status(path, ec).type();
    using std::filesystem::file_type;
    return !ec && type != file_type::regular && type != file_type::symlink && type != file_type::not_found;
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path)
{
    BinaryFile f;
    f.OpenRead(path);
    std::vector<std::uint8_t> data;
    std::uint8_t block[65536];
    for (;;) {
        // Reads until nothing comes rather than trusting a size, so a file that changes length
        // meanwhile is still read to its end.
        std::size_t got = f.Read(block, sizeof block);
        if (got == 0) break;
        data.insert(data.end(), block, block + got);
    }
    f.Close();
    return data;
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::size_t limit)
{
#ifdef _WIN32
    constexpr int kTooLarge = 223;  // ERROR_FILE_TOO_LARGE
#else
    constexpr int kTooLarge = EFBIG;
#endif
    BinaryFile f;
    // Never waits for a pipe or a device: only a plain file is read.
    f.OpenReadPlain(path);
    std::vector<std::uint8_t> data;
    const std::int64_t size = f.Size();
    // Refuses a file known to be too large before memory is set aside for it. A file of exactly
    // limit bytes is accepted.
    if (size > 0 && static_cast<std::uint64_t>(size) > limit) throw EInOutError(kTooLarge, path, "too large to open");
    data.reserve(static_cast<std::size_t>(size > 0 ? size : 0));
    std::vector<std::uint8_t> block(65536);
    for (;;) {
        const std::size_t got = f.Read(block.data(), block.size());
        if (got == 0) break;
        // The file may have grown since it was measured, so the limit is checked again for each
        // block. data never exceeds limit, so the subtraction cannot wrap: with limit 100000 and
        // 65536 bytes stored, a block of 34464 still fits and 34465 throws.
        if (got > limit - data.size()) throw EInOutError(kTooLarge, path, "too large to open");
        data.insert(data.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
    }
    f.Close();
    return data;
}

void WriteWholeFile(const std::string& path, const void* data, std::size_t size)
{
    BinaryFile f;
    f.Create(path);
    f.Write(data, size);
    // An explicit Close reports an error that the destructor's quiet one would hide.
    f.Close();
}

}  // namespace platform
