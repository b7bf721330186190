# SPDX-FileCopyrightText: 2026 The Corvane developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the staged tree, before the package is made. Strips every
# ELF file as Debian's dh_strip does: the symbol table goes, and so do the .comment section (the
# compiler's version string) and .note, which a plain strip keeps. The dynamic symbols stay, so the
# window module still loads.
if(NOT CPACK_CORVANE_STRIP)
    message(FATAL_ERROR "no strip program was found when the build was configured")
endif()
if(NOT IS_DIRECTORY "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
    message(FATAL_ERROR "CPack named no staged tree to strip")
endif()
file(GLOB_RECURSE staged_files LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(path IN LISTS staged_files)
    if(IS_SYMLINK "${path}")
        continue()
    endif()
    file(READ "${path}" magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46")
        continue()
    endif()
    execute_process(COMMAND "${CPACK_CORVANE_STRIP}" --strip-all --remove-section=.comment --remove-section=.note
                            "${path}"
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "stripping ${path} failed")
    endif()
endforeach()
