// Load-time code of the library: no job runs when it is loaded.
#include "library/job.h"

namespace {

struct LibraryLoad {
    LibraryLoad() { pelmo::JobRunning.store(0); }
};

const LibraryLoad kLoad;

}  // namespace
