// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/ui/remote_test_support.h"

#include "core/remote/remote_profile.h"
#include "core/store/profile_store.h"

namespace corvane::ui::test {

// Stands in for the network when the App refreshes remote profiles, with a FetchScript as the
// meeting point between test and fetcher. use_fake_remote() has to run before the fixture starts
// its App, which then builds the fetcher through the configured factory; the fetcher enters itself
// in the script and clears that pointer when it goes. The remaining functions build the outcomes
// to queue and the store to start from.
FakeFetcher::FakeFetcher(FetchScript& script) : script_(script)
{
    script_.fetcher = this;
}

FakeFetcher::~FakeFetcher()
{
    script_.fetcher = nullptr;
}

void FakeFetcher::fetch(const QString& profile_id, const RemoteSource& source)
{
    // A repeated request for a running profile is dropped and does not show up in `requests`.
    if (busy(profile_id))
        return;
    script_.requests.push_back({profile_id, source});
    if (script_.answers.empty()) {
        running_.insert(profile_id);
        return;
    }
    // Copied and removed before the signal, because a connected slot may call fetch() again at
    // once and must find the next answer in front.
    const FetchOutcome outcome = script_.answers.front();
    script_.answers.pop_front();
    emit finished(profile_id, outcome);
}

void FakeFetcher::answer(const QString& profile_id, const FetchOutcome& outcome)
{
    // remove() is true only for a running profile, so a stray or second answer emits nothing.
    if (running_.remove(profile_id))
        emit finished(profile_id, outcome);
}

void use_fake_remote(AppFixture& fixture, FetchScript& script, const std::int64_t& now)
{
    // Both are captured by reference and must outlive the App. A test moves the clock by assigning
    // to `now`, as in now = NOW + 5.
    fixture.configure = [&script, &now](AppConfig& config) {
        config.remote_fetcher = [&script] { return std::make_unique<FakeFetcher>(script); };
        config.wall_clock = [&now] { return now; };
    };
}

FetchOutcome updated(std::string content, std::int64_t lines, std::int64_t dropped)
{
    FetchOutcome outcome;
    outcome.kind = FetchOutcome::Kind::Updated;
    outcome.content = std::move(content);
    outcome.etag = "\"v2\"";
    outcome.line_count = lines;
    outcome.dropped_lines = dropped;
    // The count is the caller's and is not checked against the content: 1 gives "Updated: 1
    // lines".
    outcome.message = "Updated: " + std::to_string(lines) + " lines";
    return outcome;
}

FetchOutcome unchanged()
{
    FetchOutcome outcome;
    outcome.kind = FetchOutcome::Kind::Unchanged;
    outcome.etag = "\"v1\"";
    outcome.message = "Unchanged";
    return outcome;
}

FetchOutcome refused(std::string message)
{
    FetchOutcome outcome;
    outcome.kind = FetchOutcome::Kind::Refused;
    outcome.message = std::move(message);
    return outcome;
}

QByteArray remote_store_json(const std::vector<RemoteRecord>& remote,
                             const std::vector<std::tuple<QString, QString, QString, bool>>& ordinary)
{
    ProfileList profiles;
    for (const RemoteRecord& record : remote) {
        Profile profile = make_remote_profile(record.name.toStdString(), record.source);
        // Replaces the id from make_remote_profile(), so that tests can name the profile by a
        // fixed one.
        profile["id"] = record.id.toStdString();
        set_profile_content(profile, record.content.toStdString());
        set_profile_checked(profile, record.checked);
        profiles.push_back(std::move(profile));
    }
    // Ordinary profiles follow the remote ones: with one remote profile, the first ordinary one
    // has index 1.
    for (const auto& [id, name, content, checked] : ordinary) {
        Profile profile = make_profile(name.toStdString(), content.toStdString());
        profile["id"] = id.toStdString();
        set_profile_checked(profile, checked);
        profiles.push_back(std::move(profile));
    }
    return QByteArray::fromStdString(dump_store(profiles));
}

}  // namespace corvane::ui::test
