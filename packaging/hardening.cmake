# SPDX-License-Identifier: GPL-3.0-or-later
# Debian's hardening flags, as dpkg-buildflags gives them with
# DEB_BUILD_MAINT_OPTIONS=hardening=+all, set here so that a build by hand
# carries them too: a stack protector, format-string checks, checked string
# and memory functions (_FORTIFY_SOURCE), a position-independent executable,
# and relocations bound at start and then made read-only (RELRO, BIND_NOW).
#
# A package build brings the distribution's own flags (CXXFLAGS, CPPFLAGS and
# LDFLAGS from dpkg-buildflags, which CMake takes as CMAKE_CXX_FLAGS and
# CMAKE_EXE_LINKER_FLAGS): each flag of ours steps aside when those already
# set it, so that no flag is given twice and the distribution's choice wins.
option(FOLVIK_HARDENING "Build with Debian's hardening flags" ON)

# Adds each compile option of ARGN that CMAKE_CXX_FLAGS does not already hold.
function(folvik_harden_compile)
    separate_arguments(given UNIX_COMMAND "${CMAKE_CXX_FLAGS}")
    foreach(flag IN LISTS ARGN)
        if(NOT flag IN_LIST given)
            add_compile_options(${flag})
        endif()
    endforeach()
endfunction()

# Adds each link option of ARGN that CMAKE_EXE_LINKER_FLAGS does not already hold.
function(folvik_harden_link)
    separate_arguments(given UNIX_COMMAND "${CMAKE_EXE_LINKER_FLAGS}")
    foreach(flag IN LISTS ARGN)
        if(NOT flag IN_LIST given)
            add_link_options(${flag})
        endif()
    endforeach()
endfunction()

# The sanitizer and fuzzer builds bring their own checks, which these upset.
if(FOLVIK_HARDENING AND NOT FOLVIK_SANITIZE AND NOT FOLVIK_FUZZ)
    folvik_harden_compile(-fstack-protector-strong -Wformat -Werror=format-security)
    # The checked functions need the optimiser: without it glibc only warns
    # (an error under FOLVIK_WERROR), so a Debug build goes without them.
    # dpkg-buildflags gives them as -D_FORTIFY_SOURCE=N (in CPPFLAGS, which
    # debhelper appends to CXXFLAGS), at the level it chooses.
    if(NOT CMAKE_CXX_FLAGS MATCHES "-D_FORTIFY_SOURCE=")
        add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
    endif()
    folvik_harden_link(-Wl,-z,relro -Wl,-z,now)
    # dpkg-buildflags leaves PIE to Debian's compilers, which build it by
    # default; Qt adds -fPIC to whatever links it. A build with the
    # distribution's flags (those hold _FORTIFY_SOURCE) asks for it no more.
    if(NOT CMAKE_CXX_FLAGS MATCHES "-D_FORTIFY_SOURCE=")
        set(CMAKE_POSITION_INDEPENDENT_CODE ON)
        include(CheckPIESupported)
        check_pie_supported()
    endif()
endif()
