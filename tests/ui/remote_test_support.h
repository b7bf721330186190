// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "remote/remote_source_fetcher.h"
#include "tests/ui/ui_test_support.h"

#include <QSet>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace corvane::ui::test {

class FakeFetcher;

// What the fake fetcher answers, and what it was asked. Declared before the AppFixture, so it outlives
// the App, whose fetcher lets go of it when the App goes.
struct FetchScript {
    struct Request {
        QString profile_id;
        RemoteSource source;
    };
    // Answered at once (before fetch() returns), in order; with none left a fetch stays running until
    // the test answers it through `fetcher`.
    std::deque<FetchOutcome> answers;
    std::vector<Request> requests;
    FakeFetcher* fetcher = nullptr;  // the App's, while it lives
};

class FakeFetcher final : public RemoteSourceFetcher {
    Q_OBJECT

public:
    explicit FakeFetcher(FetchScript& script);
    ~FakeFetcher() override;

    void fetch(const QString& profile_id, const RemoteSource& source) override;
    bool busy(const QString& profile_id) const override { return running_.contains(profile_id); }
    // Ends a fetch that was left running.
    void answer(const QString& profile_id, const FetchOutcome& outcome);

private:
    FetchScript& script_;
    QSet<QString> running_;
};

// The fixture's App fetches through the script and reads the time from `now` (seconds since the epoch).
void use_fake_remote(AppFixture& fixture, FetchScript& script, const std::int64_t& now);

FetchOutcome updated(std::string content, std::int64_t lines, std::int64_t dropped = 0);
FetchOutcome unchanged();
FetchOutcome refused(std::string message);

// A store record of a remote profile, as JSON for store_json_with().
struct RemoteRecord {
    QString id;
    QString name;
    QString content;
    bool checked = false;
    RemoteSource source;
};
QByteArray remote_store_json(const std::vector<RemoteRecord>& remote,
                             const std::vector<std::tuple<QString, QString, QString, bool>>& ordinary = {});

}  // namespace corvane::ui::test
