#pragma once

#include "remote_profile.h"
#include "remote_update.h"

#include <QByteArray>
#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <cstdint>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace corvane {

struct FetchLimits {
    std::int64_t max_bytes = 32 * 1024 * 1024;  // enforced while downloading
    int time_limit_ms = 30000;                  // the whole request
    int max_redirects = 5;
};

// Downloads remote profiles: http, https (certificates checked, never an https-to-http redirect) and
// file URLs, conditional on the validators of the last good download, within the limits. Reading a
// file and checking a body run on a worker thread, so a long list never holds up the caller's thread.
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
    void check_body_in_background(const QString& profile_id, QByteArray body, std::string etag,
                                  std::string last_modified);
    void finish_later(const QString& profile_id, FetchOutcome outcome);
    void finish(const QString& profile_id, FetchOutcome outcome);

    FetchLimits limits_;
    QNetworkAccessManager* network_ = nullptr;
    QHash<QString, Running> running_;
    QThreadPool workers_;
};

}  // namespace corvane

Q_DECLARE_METATYPE(corvane::FetchOutcome)
