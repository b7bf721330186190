// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/remote/remote_profile.h"
#include "core/remote/remote_update.h"

#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>

class QThread;

namespace corvane {

class DownloadWorker;

struct FetchLimits {
    std::int64_t max_bytes = 32 * 1024 * 1024;  // enforced while downloading
    int time_limit_ms = 30000;                  // the whole request
    int max_redirects = 5;
};

// Downloads remote profiles: http, https (certificates checked, never an https-to-http redirect) and
// file URLs, conditional on the validators of the last good download, within the limits. The file read
// and the check run on a thread of the fetcher's own, each download on one of its own, so a long list
// never holds up the caller's thread: it only receives the finished outcome.
class RemoteFetcher : public QObject {
    Q_OBJECT
public:
    explicit RemoteFetcher(FetchLimits limits = {}, QObject* parent = nullptr);
    // Running downloads are dropped without a signal; a check already running is waited for.
    ~RemoteFetcher() override;

    // Fetches source (conditional on its etag / last_modified) and checks the body off the GUI thread.
    // A second fetch for an id that is still running is ignored.
    void fetch(const QString& profile_id, const RemoteSource& source);
    bool busy(const QString& profile_id) const;

signals:
    void finished(const QString& profile_id, const corvane::FetchOutcome& outcome);

private:
    void on_done(const QString& profile_id, const corvane::FetchOutcome& outcome);

    QThread* thread_ = nullptr;
    DownloadWorker* worker_ = nullptr;  // lives on thread_
    QSet<QString> running_;
};

}  // namespace corvane

Q_DECLARE_METATYPE(corvane::FetchOutcome)
