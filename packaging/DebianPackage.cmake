# SPDX-FileCopyrightText: 2026 The Corvane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The Debian package (cpack -G DEB), built by scripts/package.sh. It holds whatever the install rules
# of the whole tree install, so other programs need nothing here besides their own install() rules.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "corvane")
set(CPACK_PACKAGE_VENDOR "Corvane")
set(CPACK_PACKAGE_CONTACT "Corvane maintainers <maintainers@users.noreply.c-seed-b46784c5.example>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "manage /etc/hosts through named host profiles")
set(CPACK_PACKAGE_DESCRIPTION
    "Corvane keeps named host profiles: blocks of hosts-file lines that you
write in its editor and switch on and off with a check box. It writes your
own lines to /etc/hosts followed by one managed block holding every enabled
profile, comments out conflicting lines when a profile is switched on and
restores them when it is switched off, and saves automatically as you type.
The window runs as the user; a small helper started once through pkexec is
the only process that writes the system file.")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
# The same prefix the polkit action and the module path were computed for.
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_SET_DESTDIR ON)
# Binaries are stripped on the staged tree the way Debian strips them (StripStagedBinaries.cmake),
# which also drops the compiler's .comment section that a plain strip keeps.
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/StripStagedBinaries.cmake")
set(CPACK_CORVANE_STRIP "${CMAKE_STRIP}")

set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "admin")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
# Libraries (Qt, libcurl, the C++ runtime) come from dpkg-shlibdeps; pkexec starts the helper (Qt 6 needs
# Debian 12 or later, where pkexec is a package of its own), and corvanectl asks for the password on a
# terminal through polkitd's pkttyagent.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "pkexec, polkitd")
# The emoji and Chinese texts of the window, and Qt's native Wayland support.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-color-emoji, fonts-noto-cjk, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
