# find_package(pelmo) gives the imported target pelmo::pelmo, the synthesis
# library with its header pelmo.h.
include("${CMAKE_CURRENT_LIST_DIR}/pelmoTargets.cmake")
