// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// A profile is the record exactly as loaded from the store: an ordered JSON object whose unknown
// members are carried along in place. Known members: "id", "name", "content", "checked", and the
// optional "group": the environment a profile belongs to, of which at most one profile is on.
using Profile = nlohmann::ordered_json;
using ProfileList = std::vector<Profile>;

std::string new_profile_id();  // random version-4 UUID, lowercase text form

// A record with exactly "id", "name", "content", "checked" (false), in that order.
Profile make_profile(std::string name, std::string content);

std::string_view profile_id(const Profile& p);       // "" when absent
std::string_view profile_name(const Profile& p);     // "" when absent
std::string_view display_name(const Profile& p);     // "Unnamed" when absent
std::string_view profile_content(const Profile& p);  // "" when absent
bool profile_checked(const Profile& p);              // true only for the value true
std::string_view profile_group(const Profile& p);    // "" when absent or not a string: no group

// Setting a member the record lacks appends it after the existing members.
void set_profile_content(Profile& p, std::string content);
void set_profile_checked(Profile& p, bool checked);
void set_profile_name(Profile& p, std::string name);
// An empty group removes the member, so a profile without a group keeps the record it always had.
void set_profile_group(Profile& p, std::string group);

}  // namespace corvane
