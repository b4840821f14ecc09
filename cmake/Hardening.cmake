# SPDX-License-Identifier: GPL-3.0-or-later
# The hardening Debian builds its packages with, for every build type: a
# stack protector, position-independent executables, relocations read-only
# and bound at start-up (relro, bindnow), and the checked variants of the C
# library's string and memory functions (fortify).
#
# Fortify needs optimisation (the checks come from the optimiser's view of
# object sizes), so a Debug build, which has none, goes without it rather
# than warning in every file; so do the sanitizer builds, whose own checks
# replace the fortified functions' and which would otherwise see the
# fortified variants in place of the calls they intercept.
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong)
add_link_options(LINKER:-z,relro LINKER:-z,now)
if(NOT SOUNDLAB_SANITIZE)
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()
