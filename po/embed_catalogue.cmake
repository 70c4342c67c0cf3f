# Writes the bytes of the message catalogue INPUT as a C++ table in OUTPUT.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.new" "// Made from po/ja.po at build time: the Japanese message catalogue.
#include <cstddef>
namespace catalogue {
extern const unsigned char kJapaneseCatalogue[];
extern const std::size_t kJapaneseCatalogueSize;
alignas(4) const unsigned char kJapaneseCatalogue[] = {
${bytes}
};
const std::size_t kJapaneseCatalogueSize = ${size};
}  // namespace catalogue
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
