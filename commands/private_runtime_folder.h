// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/status.h"

#include <string>

namespace corvane::ui {

// A folder only this user may enter, for the window's lock and socket. It is the session's runtime
// folder (XDG_RUNTIME_DIR) when that is an absolute path to a real folder, not a link, owned by this
// user and closed to everyone else; otherwise "Corvane/run" in the user's own cache folder, made
// 0700 when missing and checked the same way. Never the current folder, never a shared one such as
// /tmp: another user could take the name first. On failure `folder` is empty and the Status says why.
Status private_runtime_folder(std::string& folder);

}  // namespace corvane::ui
