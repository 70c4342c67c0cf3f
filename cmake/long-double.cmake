# The synthesis computes its samples in the x87 80-bit extended format
# (long double with a 64-bit significand, as on x86 and x86-64); with any
# other long double it would write other samples, so configuring for such a
# compiler stops here rather than at the first compile, unless the software
# format is chosen (PELMO_SOFT_X87).
include(CheckCXXSourceCompiles)
check_cxx_source_compiles("
#include <cfloat>
static_assert(LDBL_MANT_DIG == 64, \"not the x87 extended format\");
int main() { return 0; }
" PELMO_LONG_DOUBLE_IS_X87)
if(NOT PELMO_LONG_DOUBLE_IS_X87)
  # Checked afresh on the next configure, with other flags or compiler.
  unset(PELMO_LONG_DOUBLE_IS_X87 CACHE)
  message(FATAL_ERROR
    "pelmo needs a compiler whose long double is the 80-bit x87 extended format "
    "(64-bit significand), as on x86 and x86-64, but ${CMAKE_CXX_COMPILER} "
    "for the processor ${CMAKE_SYSTEM_PROCESSOR} (with the flags \"${CMAKE_CXX_FLAGS}\") "
    "has another long double.  Configure for an x86 or x86-64 target, or with "
    "-DPELMO_SOFT_X87=ON to compute in the same format in software.")
endif()
