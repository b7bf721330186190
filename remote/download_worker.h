#pragma once

#include "http_download.h"
#include "remote_fetcher.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class QTimer;

namespace corvane {

// The fetcher's work, on a thread of its own: the network replies, the file reads and the checks all
// run there, so the thread that asked only ever sees the finished outcome.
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
        QPointer<HttpDownload> download;
        QTimer* deadline = nullptr;
    };

    void start_download(const QString& profile_id);
    void read_file(const QString& profile_id);
    void on_download_finished(const QString& profile_id);
    // Ends the download (too slow) with this outcome.
    void stop(const QString& profile_id, FetchOutcome outcome);
    void drop_download(Running& running);
    void finish_later(const QString& profile_id, FetchOutcome outcome);
    void finish(const QString& profile_id, FetchOutcome outcome);

    FetchLimits limits_;
    QHash<QString, Running> running_;
};

}  // namespace corvane
