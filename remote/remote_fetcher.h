#pragma once

#include "remote_profile.h"
#include "remote_update.h"

#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <cstdint>

namespace corvane {

struct FetchLimits {
    std::int64_t max_bytes = 32 * 1024 * 1024;  // enforced while downloading
    int time_limit_ms = 30000;                  // the whole request
    int max_redirects = 5;
};

// Downloads remote profiles: http, https (certificates checked) and file URLs, conditional on the
// validators of the last good download, within the limits; the body is checked on a worker thread so
// a long list never holds up the thread that asked.
class RemoteFetcher : public QObject {
    Q_OBJECT
public:
    explicit RemoteFetcher(FetchLimits limits = {}, QObject* parent = nullptr);
    ~RemoteFetcher() override;

    // Fetches source (conditional on its etag / last_modified) and checks the body off the GUI thread.
    // A second fetch for an id that is still running is ignored.
    void fetch(const QString& profile_id, const RemoteSource& source);
    bool busy(const QString& profile_id) const;

signals:
    void finished(const QString& profile_id, const corvane::FetchOutcome& outcome);

private:
    class Request;
    void finish(const QString& profile_id, const FetchOutcome& outcome);

    FetchLimits limits_;
    QHash<QString, Request*> running_;
};

}  // namespace corvane

Q_DECLARE_METATYPE(corvane::FetchOutcome)
