#pragma once

#include "remote_fetcher.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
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
        QPointer<QNetworkReply> reply;
        QTimer* deadline = nullptr;
        QByteArray body;
        // Set when this side ended the download (too big, too slow): the outcome to give.
        bool stopped = false;
        FetchOutcome stop_outcome;
    };

    void start_download(const QString& profile_id);
    void read_file(const QString& profile_id);
    void on_metadata(const QString& profile_id);
    void on_ready_read(const QString& profile_id);
    void on_reply_finished(const QString& profile_id);
    void stop(const QString& profile_id, FetchOutcome outcome);
    void finish_later(const QString& profile_id, FetchOutcome outcome);
    void finish(const QString& profile_id, FetchOutcome outcome);

    FetchLimits limits_;
    QNetworkAccessManager* network_ = nullptr;  // made on first use, on this object's thread
    QHash<QString, Running> running_;
};

}  // namespace corvane
