// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/status.h"

#include <string>
#include <string_view>

namespace corvane {

// Opens the folder at the absolute `path` for root, one component at a time from /, each relative to
// the one before and without following a link: every folder reached must belong to root and be
// writable by nobody else (a sticky folder such as /tmp may be, above the last one), and a link is
// followed only when root owns it. What another user could change is refused with one line for the
// user, naming the owner and the program (`program`) to run as that owner. A missing component is
// created (0700) only when `create` is set and its parent has passed; otherwise fd is -1 and the
// result is success, once the part that exists has passed.
Status open_root_owned_folder(const std::string& path, bool create, std::string_view program, int& fd);

}  // namespace corvane
