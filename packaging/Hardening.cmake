# SPDX-FileCopyrightText: 2026 The Corvane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Debian's hardening flags, the ones `dpkg-buildflags` gives with DEB_BUILD_MAINT_OPTIONS=hardening=+all:
# the stack protector, _FORTIFY_SOURCE=2, format checks, PIE and -z relro -z now. Every build gets them,
# so the tests run the programs as they are shipped; the helper runs as root. scripts/package.sh adds
# dpkg-buildflags' own output on top.
option(CORVANE_HARDEN "Build with the stack protector, _FORTIFY_SOURCE=2, PIE and -z relro -z now" ON)
if(NOT CORVANE_HARDEN)
    return()
endif()

# With CMAKE_POSITION_INDEPENDENT_CODE, executables are then linked with -pie, not only compiled for it.
include(CheckPIESupported)
check_pie_supported()

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
# _FORTIFY_SOURCE works only on optimised code, and the sanitizer build leaves it out: the checked
# copies of the string functions would bypass AddressSanitizer's own checks of those calls.
if(NOT CORVANE_SANITIZE)
    add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
endif()
# Relocations read-only after start-up and every symbol bound at start (ELF linkers only).
if(NOT APPLE)
    add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
