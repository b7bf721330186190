// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/status.h"

#include <string>

namespace corvane::cli {

// The corvane executable installed beside this program, when root may safely run it: it is a
// regular file, and it and every folder above it belong to root and can be written by nobody else.
// Otherwise says why not (a build tree belongs to its user).
Status installed_helper_path(std::string& path);

// The same test for any path; a symbolic link is followed and its target is tested.
Status check_root_only_path(const std::string& path);

}  // namespace corvane::cli
