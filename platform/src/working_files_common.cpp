// Working files on every system: the names they take, and how one becomes the
// user's file.
#include "platform/io.h"
#include "platform/paths.h"
#include "platform/working_files.h"

namespace platform {

namespace {

bool EndsWith(const std::string& s, std::string_view tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

bool IsWorkingFileName(const std::string& name)
{
    const std::string low = path::LowerAZ(name);
    return (low.starts_with("zo") && EndsWith(low, ".tmp")) || EndsWith(low, ".part") || EndsWith(low, ".dat") ||
           low == "zowavs.wav" || low == "zoplus.wav";
}

void PutInPlace(const std::string& working, const std::string& name)
{
    RenameOver(working, name);
    Unmark(name);
}

}  // namespace platform
