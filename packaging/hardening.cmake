# SPDX-License-Identifier: GPL-3.0-or-later
# Debian's hardening flags, as dpkg-buildflags gives them with
# DEB_BUILD_MAINT_OPTIONS=hardening=+all, set here so that every build of the
# program (the package's, and a build by hand) carries them: a stack
# protector, format-string checks, checked string and memory functions
# (_FORTIFY_SOURCE), a position-independent executable, and relocations
# bound at start and then made read-only (RELRO, BIND_NOW).
option(FOLVIK_HARDENING "Build with Debian's hardening flags" ON)

# The sanitizer and fuzzer builds bring their own checks, which these upset.
if(FOLVIK_HARDENING AND NOT FOLVIK_SANITIZE AND NOT FOLVIK_FUZZ)
    add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
    # The checked functions need the optimiser: without it glibc only warns
    # (an error under FOLVIK_WERROR), so a Debug build goes without them.
    add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
    add_link_options(-Wl,-z,relro -Wl,-z,now)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    include(CheckPIESupported)
    check_pie_supported()
endif()
