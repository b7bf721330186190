// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/remote_listing.h"

#include "core/remote/remote_profile.h"

#include <ctime>

namespace corvane::cli {

namespace {

// Renders a profile's remote source from the same lookup in two forms: a line of text with the
// last attempt in local time, and JSON that keeps both times as the stored numbers.
std::string local_time(std::int64_t seconds)
{
    const auto when = static_cast<std::time_t>(seconds);
    std::tm parts{};
    if (localtime_r(&when, &parts) == nullptr)
        return {};
    // A four-digit year needs 16 characters, 10 for the date, a space and 5 for the time; strftime
    // returns 0 when the text does not fit, which gives an empty string.
    char text[32];
    const std::size_t size = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
    return std::string(text, size);
}

}  // namespace

std::string remote_summary(const Profile& p)
{
    const std::optional<RemoteSource> source = remote_source(p);
    if (!source)
        return {};
    std::string text = "remote " + source->url + " (" + std::string(interval_word(source->every)) +
                       (source->block_list ? ", block list" : "") + "): ";
    // 0 means no attempt was made; local_time would show it as the start of the Unix epoch.
    if (source->last_attempt == 0)
        return text + "Not fetched yet";
    return text + source->last_result + " at " + local_time(source->last_attempt);
}

nlohmann::ordered_json remote_json(const Profile& p)
{
    const std::optional<RemoteSource> source = remote_source(p);
    if (!source)
        return nullptr;
    return {{"url", source->url},
            {"every", interval_word(source->every)},
            {"block_list", source->block_list},
            {"last_attempt", source->last_attempt},
            {"last_success", source->last_success},
            {"last_result", source->last_result},
            {"dropped_lines", source->dropped_lines}};
}

}  // namespace corvane::cli
