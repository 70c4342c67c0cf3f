// Stand-ins for what the system under WebAssembly (emscripten, in a browser
// or under Node) does not have: extended attributes.  Without them no file
// carries the working-file mark, so nothing is taken for a leftover of ours
// and removed; working files are still made, held and renamed as elsewhere.
#include <cerrno>
#include <cstddef>
#include <sys/types.h>

extern "C" {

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
