// Stand-ins for what the system under WebAssembly (emscripten, in a browser
// or under Node) does not have: extended attributes, and getrandom.  Without
// extended attributes no file carries the working-file mark, so nothing is
// taken for a leftover of ours and removed; working files are still made,
// held and renamed as elsewhere.  Random bytes come from getentropy.
#include <cerrno>
#include <cstddef>
#include <sys/types.h>
#include <unistd.h>

extern "C" {

ssize_t getrandom(void* buffer, std::size_t length, unsigned)
{
    // getentropy gives at most 256 bytes at a time.
    if (length > 256) length = 256;
    return getentropy(buffer, length) == 0 ? static_cast<ssize_t>(length) : -1;
}

ssize_t fgetxattr(int, const char*, void*, std::size_t)
{
    errno = ENOTSUP;
    return -1;
}

int fremovexattr(int, const char*)
{
    errno = ENOTSUP;
    return -1;
}

ssize_t lgetxattr(const char*, const char*, void*, std::size_t)
{
    errno = ENOTSUP;
    return -1;
}

int fsetxattr(int, const char*, const void*, std::size_t, int)
{
    errno = ENOTSUP;
    return -1;
}

int lremovexattr(const char*, const char*)
{
    errno = ENOTSUP;
    return -1;
}

}
