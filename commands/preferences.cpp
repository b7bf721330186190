// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "commands/preferences.h"

#include "commands/login_start.h"
#include "core/platform/file_io.h"
#include "core/platform/stored_file.h"

#include <unistd.h>

#include <cerrno>

namespace corvane::commands {

namespace {

// Turns a small JSON object on disk into two flags and back. Reading falls back to the defaults
// when the file is absent or unusable, and keeps the parsed object so that writing lays the two
// flags over it. The setters change a copy, write it, and only then assign it to the caller's
// object, so a failed write leaves the caller's preferences as they were. Reading and writing take
// the same link rule from the effective user id.
constexpr const char* KEEP_IN_TRAY = "keep_in_tray";
constexpr const char* START_AT_LOGIN = "start_at_login";

// A missing key, null, 1 or "true" all count as false; the type is tested first because
// get<bool>() throws on anything but a boolean.
bool flag(const nlohmann::ordered_json& record, const char* key)
{
    const auto found = record.find(key);
    return found != record.end() && found->is_boolean() && found->get<bool>();
}

// Root's data folder is its own, and a link in it is not followed (see DataFolder); a user's file may be
// a link into a dotfiles folder, as the store may.
Links links_allowed()
{
    return ::geteuid() == 0 ? Links::refuse : Links::follow;
}

}  // namespace

std::string preferences_path(std::string_view store_path)
{
    // "/a/store" gives the folder "/a", a bare "store" gives ".", and "/store" gives an empty
    // folder, which the slash added below turns back into the root.
    const std::size_t slash = store_path.rfind('/');
    const std::string_view folder =
        slash == std::string_view::npos ? std::string_view(".") : store_path.substr(0, slash);
    return std::string(folder) + "/" + std::string(PREFERENCES_FILE_NAME);
}

PreferencesRead read_preferences(const std::string& path)
{
    PreferencesRead read;
    std::string bytes;
    int error_number = 0;
    if (Status status = read_stored_file(path, bytes, MAX_PREFERENCES_BYTES, links_allowed(), &error_number); !status) {
        if (error_number != ENOENT)
            read.problem = status.error();
        return read;
    }
    // With exceptions off, malformed text comes back as a discarded value. Valid JSON such as []
    // is refused as well, since the lookups by key need an object.
    nlohmann::ordered_json record = nlohmann::ordered_json::parse(bytes, nullptr, false);
    if (record.is_discarded() || !record.is_object()) {
        read.problem = "The preferences in " + path + " are not a JSON object; the defaults are used";
        return read;
    }
    read.preferences.keep_in_tray = flag(record, KEEP_IN_TRAY);
    read.preferences.start_at_login = flag(record, START_AT_LOGIN);
    read.preferences.record = std::move(record);
    return read;
}

Status write_preferences(const std::string& path, const Preferences& preferences)
{
    // A record that is not an object is replaced by an empty one, because assigning by string key
    // throws on an array, for example.
    nlohmann::ordered_json record =
        preferences.record.is_object() ? preferences.record : nlohmann::ordered_json::object();
    record[KEEP_IN_TRAY] = preferences.keep_in_tray;
    record[START_AT_LOGIN] = preferences.start_at_login;
    const std::string text = record.dump(2) + "\n";
    return links_allowed() == Links::refuse ? replace_file(path, text) : replace_file_through_links(path, text);
}

Status set_start_at_login(const std::string& path, Preferences& preferences, bool on, std::string_view executable)
{
    // A failure here returns before the file or the caller's preferences are touched.
    if (Status entry = on ? write_login_start_entry(executable) : remove_login_start_entry(); !entry)
        return entry;
    Preferences changed = preferences;
    changed.start_at_login = on;
    if (Status written = write_preferences(path, changed); !written)
        return written;
    preferences = std::move(changed);
    return {};
}

Status set_keep_in_tray(const std::string& path, Preferences& preferences, bool on)
{
    Preferences changed = preferences;
    changed.keep_in_tray = on;
    if (Status written = write_preferences(path, changed); !written)
        return written;
    preferences = std::move(changed);
    return {};
}

}  // namespace corvane::commands
