# 32-bit and 64-bit Windows differ only in the compiler prefix.
set(PELMO_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
