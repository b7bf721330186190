// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The colours of the editor's highlighting and of its line-check marks, in the dark theme: text that
// needs no colour of its own keeps the editor's text colour.
namespace corvane::ui::theme {

inline constexpr const char* SYNTAX_ADDRESS = "#B5CEA8";
inline constexpr const char* SYNTAX_HOST_NAME = "#9CDCFE";
inline constexpr const char* SYNTAX_COMMENT = "#6A9955";
inline constexpr const char* SYNTAX_DISABLE_MARKER = "#C586C0";
inline constexpr const char* SYNTAX_DISABLED_BY = "#CE9178";  // the profile named in a disable marker
inline constexpr const char* SYNTAX_BLOCK_MARKER = "#569CD6";
inline constexpr const char* SYNTAX_PROFILE_HEADER = "#4EC9B0";
inline constexpr const char* CHECK_ERROR = "#F14C4C";
inline constexpr const char* CHECK_WARNING = "#CCA700";

}  // namespace corvane::ui::theme
