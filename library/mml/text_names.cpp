/*
 * Gives back the path's lower-cased extension when it is refused: .wav and .dat in every case,
 * .mld and .mid by flag.
 */
#include "text_names.h"

#include "platform/paths.h"

namespace pelmo {

std::string RefusedTextExtension(std::string_view textPath, bool mld, bool midi)
{
    namespace path = platform::path;
    const std::string ext = path::LowerAZ(path::ExtractFileExt(textPath));
    if (ext == ".wav" || ext == ".dat" || (ext == ".mld" && mld) || (ext == ".mid" && midi)) return ext;
    return {};
}

}  // namespace pelmo
