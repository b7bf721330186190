// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Why a remote profile cannot use this URL, or "" when it can: the scheme is http, https or file
// (a file URL names a local file: no host but "localhost"), http(s) has a host, nothing in it is a
// blank or a control character, and it carries no password, which the store would keep in the clear.
std::string remote_url_problem(std::string_view url);

}  // namespace corvane
