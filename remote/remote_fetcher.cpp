#include "remote_fetcher.h"

#include <QTimer>

namespace corvane {

class RemoteFetcher::Request {};

RemoteFetcher::RemoteFetcher(FetchLimits limits, QObject* parent) : QObject(parent), limits_(limits)
{
    qRegisterMetaType<corvane::FetchOutcome>();
}

RemoteFetcher::~RemoteFetcher() = default;

void RemoteFetcher::fetch(const QString& profile_id, const RemoteSource& source)
{
    (void)source;
    if (busy(profile_id))
        return;
    FetchOutcome outcome;
    outcome.kind = FetchOutcome::Kind::Failed;
    outcome.message = "Fetching is not available yet";
    QTimer::singleShot(0, this, [this, profile_id, outcome] { finish(profile_id, outcome); });
}

bool RemoteFetcher::busy(const QString& profile_id) const
{
    return running_.contains(profile_id);
}

void RemoteFetcher::finish(const QString& profile_id, const FetchOutcome& outcome)
{
    running_.remove(profile_id);
    emit finished(profile_id, outcome);
}

}  // namespace corvane
