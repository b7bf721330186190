// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/remote/remote_profile.h"

#include <array>
#include <utility>

namespace corvane {

namespace {

// Read in both directions, by interval_word and parse_interval. The words are stored in profiles,
// so after renaming one, remote_source would read the old word as Daily. A new interval needs a
// row here and a case in interval_seconds.
constexpr std::array<std::pair<RefreshInterval, std::string_view>, 4> INTERVAL_WORDS{{
    {RefreshInterval::Off, "off"},
    {RefreshInterval::Hourly, "hourly"},
    {RefreshInterval::Daily, "daily"},
    {RefreshInterval::Weekly, "weekly"},
}};

template <typename T>
T member_or(const Profile& object, const char* key, T fallback)
{
    const auto found = object.find(key);
    if (found == object.end())
        return fallback;
    if constexpr (std::is_same_v<T, bool>) {
        return found->is_boolean() ? found->template get<bool>() : fallback;
    } else if constexpr (std::is_same_v<T, std::string>) {
        return found->is_string() ? found->template get<std::string>() : fallback;
    } else {
        return found->is_number_integer() ? found->template get<T>() : fallback;
    }
}

}  // namespace

std::string_view interval_word(RefreshInterval every)
{
    for (const auto& [value, word] : INTERVAL_WORDS)
        if (value == every)
            return word;
    return "off";
}

// The match is exact, so "Daily" with a capital gives nullopt and the caller picks the default.
std::optional<RefreshInterval> parse_interval(std::string_view word)
{
    for (const auto& [value, known] : INTERVAL_WORDS)
        if (known == word)
            return value;
    return std::nullopt;
}

// Off gives 0, which stands for no interval, so callers must tell it apart from a real period.
std::int64_t interval_seconds(RefreshInterval every)
{
    switch (every) {
    case RefreshInterval::Hourly:
        return 3600;
    case RefreshInterval::Daily:
        return 24 * 3600;
    case RefreshInterval::Weekly:
        return 7 * 24 * 3600;
    case RefreshInterval::Off:
        break;
    }
    return 0;
}

// Shares the rule of remote_source, so a "remote" object without a string "url" counts as local.
bool is_remote(const Profile& p)
{
    return remote_source(p).has_value();
}

std::optional<RemoteSource> remote_source(const Profile& p)
{
    if (!p.is_object())
        return std::nullopt;
    const auto found = p.find("remote");
    if (found == p.end() || !found->is_object())
        return std::nullopt;
    const Profile& r = *found;
    const auto url = r.find("url");
    if (url == r.end() || !url->is_string())
        return std::nullopt;

    RemoteSource source;
    source.url = url->get<std::string>();
    // Two defaults are at work: a missing "every" reads as "daily", and an unknown word such as
    // "monthly" fails to parse and becomes Daily. A stored "off" stays Off.
    source.every = parse_interval(member_or<std::string>(r, "every", "daily")).value_or(RefreshInterval::Daily);
    source.block_list = member_or<bool>(r, "block_list", true);
    source.etag = member_or<std::string>(r, "etag", "");
    source.last_modified = member_or<std::string>(r, "last_modified", "");
    source.last_attempt = member_or<std::int64_t>(r, "last_attempt", 0);
    source.last_success = member_or<std::int64_t>(r, "last_success", 0);
    source.last_result = member_or<std::string>(r, "last_result", "");
    source.dropped_lines = member_or<std::int64_t>(r, "dropped_lines", 0);
    source.failures = member_or<int>(r, "failures", 0);
    return source;
}

// Overwrites the known fields and keeps other members of "remote". A profile that is not an object
// is replaced whole.
void set_remote_source(Profile& p, const RemoteSource& source)
{
    if (!p.is_object())
        p = Profile::object();
    // Indexing creates a null member when there is none, which the check below turns into an
    // object. The reference points into p, so p must gain no members while r is in use.
    Profile& r = p["remote"];
    if (!r.is_object())
        r = Profile::object();
    r["url"] = source.url;
    r["every"] = std::string(interval_word(source.every));
    r["block_list"] = source.block_list;
    r["etag"] = source.etag;
    r["last_modified"] = source.last_modified;
    r["last_attempt"] = source.last_attempt;
    r["last_success"] = source.last_success;
    r["last_result"] = source.last_result;
    r["dropped_lines"] = source.dropped_lines;
    r["failures"] = source.failures;
}

void make_local(Profile& p)
{
    // Erasing by key throws on a value that is not an object; a missing key is simply ignored.
    if (p.is_object())
        p.erase("remote");
}

Profile make_remote_profile(std::string name, const RemoteSource& source)
{
    Profile p = make_profile(std::move(name), std::string());
    set_remote_source(p, source);
    return p;
}

}  // namespace corvane
