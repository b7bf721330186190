// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/store/profile.h"
#include "core/text/text_sink.h"

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The full hosts text: the trimmed base, then (when a profile is enabled) an empty line and the
// managed block, then one final line feed.
std::string compose_hosts_text(std::string_view base_system_hosts, const ProfileList& profiles);
// The same text, handed to out as it is made (a long one need never be held whole).
void compose_hosts_text(std::string_view base_system_hosts, const ProfileList& profiles, TextSink& out);

// The lines outside the managed block, in order (markers compared after trimming).
std::vector<std::string_view> strip_managed_block(const std::vector<std::string_view>& lines);

struct HostsRead {
    bool ok = false;
    std::string base;   // on failure: "# Error loading <path>: <description>\n"
    std::string error;  // the description alone, empty when ok
};

// parse_system_hosts: the base text of the hosts file at path.
HostsRead parse_system_hosts(const std::string& path);

// The base text taken from the Local Hosts editor: split, strip the block, join, trim, add "\n"
// unless empty.
std::string base_from_editor_text(std::string_view editor_text);

}  // namespace corvane
