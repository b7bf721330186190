// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/status.h"

#include <string>
#include <string_view>

namespace corvane::cli {

// A profile name as the window takes it: trimmed and not empty. A name also heads its part of the
// hosts file and stands in disable markers, so line breaks and other control characters, which
// would split or corrupt those lines, are refused, and so is text that is not UTF-8.
Status checked_profile_name(std::string_view answer, std::string& name);

// Profile content must be UTF-8 text: the store is a JSON text and the hosts file is read as UTF-8.
Status check_profile_content(std::string_view content);

}  // namespace corvane::cli
