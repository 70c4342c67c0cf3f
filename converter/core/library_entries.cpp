/*
 * Points the three entries at the linked library's functions and always succeeds.
 */
#include "library_entries.h"

namespace converter {

bool FindLibrary(LibraryEntries& entries, std::string&)
{
    entries.start = zow2wav;
    entries.running = zorun;
    entries.stop = zostop;
    return true;
}

}  // namespace converter
