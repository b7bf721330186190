# SPDX-FileCopyrightText: 2026 The Corvane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# corvane_install_man_page(<page>): compresses a hand-written roff page (name ending in its section,
# e.g. corvane.1) at build time and installs it to the man folder of that section. The tests check
# every page registered here with groff's warnings turned on.
function(corvane_install_man_page page)
    get_filename_component(source "${page}" ABSOLUTE)
    get_filename_component(name "${source}" NAME)
    string(REGEX MATCH "[1-9]$" section "${name}")
    if(NOT section)
        message(FATAL_ERROR "man page ${name}: the name must end in its section, such as .1")
    endif()
    set(compressed "${CMAKE_CURRENT_BINARY_DIR}/${name}.gz")
    # -n leaves the name and time out of the header, so the package is the same from one build to the next.
    add_custom_command(OUTPUT "${compressed}"
                       COMMAND sh -c "gzip -9nc < \"$1\" > \"$2\"" man "${source}" "${compressed}"
                       DEPENDS "${source}"
                       COMMENT "Compressing the man page ${name}"
                       VERBATIM)
    string(MAKE_C_IDENTIFIER "man_page_${name}" target)
    add_custom_target(${target} ALL DEPENDS "${compressed}")
    install(FILES "${compressed}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man${section}")
    set_property(GLOBAL APPEND PROPERTY CORVANE_MAN_PAGES "${source}")
endfunction()
