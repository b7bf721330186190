// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/store/profile.h"

#include "core/platform/random_bytes.h"

#include <array>
#include <cstdint>
#include <random>

namespace corvane {

namespace {

constexpr std::string_view UNNAMED = "Unnamed";

std::array<std::uint8_t, 16> random_bytes()
{
    std::array<std::uint8_t, 16> bytes{};
    if (!platform::fill_random_bytes(bytes.data(), bytes.size())) {
        // The system generator fails only on very old kernels; random_device still reads the kernel's pool.
        std::random_device device;
        for (auto& byte : bytes)
            byte = static_cast<std::uint8_t>(device());
    }
    return bytes;
}

std::string_view string_member(const Profile& p, const char* key)
{
    if (!p.is_object())
        return {};
    const auto found = p.find(key);
    if (found == p.end() || !found->is_string())
        return {};
    return found->get_ref<const std::string&>();
}

void set_member(Profile& p, const char* key, Profile value)
{
    if (!p.is_object())
        p = Profile::object();
    // ordered_json appends a new key at the end and keeps an existing key where it stands.
    p[key] = std::move(value);
}

}  // namespace

std::string new_profile_id()
{
    std::array<std::uint8_t, 16> bytes = random_bytes();
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char hex[] = "0123456789abcdef";
    std::string id;
    id.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            id += '-';
        id += hex[bytes[i] >> 4];
        id += hex[bytes[i] & 0x0F];
    }
    return id;
}

Profile make_profile(std::string name, std::string content)
{
    Profile p = Profile::object();
    p["id"] = new_profile_id();
    p["name"] = std::move(name);
    p["content"] = std::move(content);
    p["checked"] = false;
    return p;
}

std::string_view profile_id(const Profile& p)
{
    return string_member(p, "id");
}

std::string_view profile_name(const Profile& p)
{
    return string_member(p, "name");
}

std::string_view display_name(const Profile& p)
{
    if (p.is_object()) {
        const auto found = p.find("name");
        if (found != p.end() && found->is_string())
            return found->get_ref<const std::string&>();
    }
    return UNNAMED;
}

std::string_view profile_content(const Profile& p)
{
    return string_member(p, "content");
}

bool profile_checked(const Profile& p)
{
    if (!p.is_object())
        return false;
    // A hand-edited store may hold any value here ("false", 1, NaN): only true switches a profile
    // on, and the odd value stays in the record as it was until the profile is switched.
    const auto found = p.find("checked");
    return found != p.end() && found->is_boolean() && found->get<bool>();
}

std::string_view profile_group(const Profile& p)
{
    return string_member(p, "group");
}

void set_profile_content(Profile& p, std::string content)
{
    set_member(p, "content", std::move(content));
}

void set_profile_checked(Profile& p, bool checked)
{
    set_member(p, "checked", checked);
}

void set_profile_name(Profile& p, std::string name)
{
    set_member(p, "name", std::move(name));
}

void set_profile_group(Profile& p, std::string group)
{
    if (group.empty()) {
        if (p.is_object())
            p.erase("group");
        return;
    }
    set_member(p, "group", std::move(group));
}

}  // namespace corvane
