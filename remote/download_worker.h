// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "remote/http_get.h"
#include "remote/remote_fetcher.h"

#include <QObject>
#include <QString>

#include <map>
#include <memory>

namespace corvane {

// The fetcher's work, on a thread of its own: the downloads are started and answered there (each runs
// on a thread of its own, see HttpGet), the file reads and the checks run there, so the thread that
// asked only ever sees the finished outcome.
class DownloadWorker : public QObject {
    Q_OBJECT
public:
    explicit DownloadWorker(FetchLimits limits);
    // Running downloads are dropped without an answer.
    ~DownloadWorker() override;

    void start(const QString& profile_id, const RemoteSource& source);

signals:
    void done(const QString& profile_id, const corvane::FetchOutcome& outcome);

private:
    struct Running {
        RemoteSource source;
        std::unique_ptr<HttpGet> download;
    };

    void start_download(const QString& profile_id);
    void read_file(const QString& profile_id);
    // download: the one that answered, so an answer meant for an earlier download is never taken.
    void on_download_finished(const QString& profile_id, const HttpGet* download, HttpGet::Answer answer);
    void finish_later(const QString& profile_id, FetchOutcome outcome);
    void finish(const QString& profile_id, FetchOutcome outcome);

    FetchLimits limits_;
    std::map<QString, Running> running_;
};

}  // namespace corvane
