/*
 * Compares extensions in lower case, so "TUNE.WAV" is refused like "tune.wav", with ".mld" and
 * ".mid" refused only under their flags; made names are folded before the extension is changed.
 */
#include "mml/text_names.h"

#include "platform/paths.h"

namespace pelmo {

std::string RefusedTextExtension(std::string_view textPath, bool mld, bool midi)
{
    namespace path = platform::path;
    const std::string ext = path::LowerAZ(path::ExtractFileExt(textPath));
    if (ext == ".wav" || ext == ".dat" || (ext == ".mld" && mld) || (ext == ".mid" && midi)) return ext;
    return {};
}

std::string MadeFileName(std::string_view textPath, std::string_view ext)
{
    namespace path = platform::path;
    return path::ChangeFileExt(path::FoldFileName(textPath), ext);
}

}  // namespace pelmo
