// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "commands/remote_refresh.h"

#include "core/remote/remote_schedule.h"
#include "remote/remote_source_fetcher.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace corvane::ui {

std::int64_t seconds_since_epoch()
{
    return QDateTime::currentSecsSinceEpoch();
}

// The fetcher is kept by reference, so it must outlive this object. The profile list is not kept:
// the callback is asked for it again at each walk, so edits made between walks are seen.
RemoteRefresh::RemoteRefresh(RemoteSourceFetcher& fetcher, std::function<std::int64_t()> clock,
                             std::function<const ProfileList&()> profiles, QObject* parent)
    : QObject(parent),
      fetcher_(fetcher),
      clock_(std::move(clock)),
      profiles_(std::move(profiles)),
      timer_(new QTimer(this))
{
    timer_->setObjectName(QStringLiteral("remote_refresh_timer"));
    // After it fires, the timer stays idle until run_due() or reschedule() starts it again, so an
    // owner that passes over due() has to call one of them later.
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &RemoteRefresh::due);
}

void RemoteRefresh::run_due()
{
    if (stopped_)
        return;
    // One reading of the clock serves the whole walk, so the profiles are all judged against the
    // same moment.
    const std::int64_t at = now();
    // The fetches go out after the walk: a fetcher that answers at once must not change the list under it.
    std::vector<std::pair<std::string, RemoteSource>> due_now;
    for (const Profile& profile : profiles_()) {
        const std::string_view id = profile_id(profile);
        if (id.empty() || in_flight(id))
            continue;
        const std::optional<RemoteSource> source = remote_source(profile);
        if (!source)
            continue;
        const std::optional<std::int64_t> due_at = next_refresh_due(*source);
        if (due_at && *due_at <= at)
            due_now.emplace_back(std::string(id), *source);
    }
    for (const auto& [id, source] : due_now)
        fetch(id, source);
    // The profiles just asked for are now in flight and left out here. Their past due times would
    // otherwise give a wait of 0 and fire the timer over and over.
    reschedule();
}

void RemoteRefresh::reschedule()
{
    if (stopped_)
        return;
    std::optional<std::int64_t> earliest;
    for (const Profile& profile : profiles_()) {
        const std::string_view id = profile_id(profile);
        if (id.empty() || in_flight(id))
            continue;
        const std::optional<RemoteSource> source = remote_source(profile);
        if (!source)
            continue;
        if (const std::optional<std::int64_t> due_at = next_refresh_due(*source))
            earliest = earliest ? std::min(*earliest, *due_at) : *due_at;
    }
    if (!earliest) {
        timer_->stop();
        return;
    }
    // An earliest time 30 seconds past gives -30, raised to 0; one 90 seconds ahead stays 90; one
    // two hours ahead is cut from 7200 to 600.
    const std::int64_t wait_seconds =
        std::clamp<std::int64_t>(*earliest - now(), 0, std::chrono::seconds(LONGEST_WAIT).count());
    timer_->start(std::chrono::seconds(wait_seconds));
}

void RemoteRefresh::fetch(std::string_view profile_id, const RemoteSource& source)
{
    if (stopped_ || in_flight(profile_id))
        return;
    // Recorded before the fetcher is called, so an outcome delivered within that call already
    // finds its entry in take_outcome().
    in_flight_.emplace(std::string(profile_id), source.url);
    fetcher_.fetch(QString::fromUtf8(profile_id.data(), qsizetype(profile_id.size())), source);
}

bool RemoteRefresh::in_flight(std::string_view profile_id) const
{
    return in_flight_.find(std::string(profile_id)) != in_flight_.end();
}

std::optional<std::string> RemoteRefresh::take_outcome(const QString& profile_id)
{
    const auto found = in_flight_.find(profile_id.toStdString());
    if (found == in_flight_.end())
        return std::nullopt;
    // Moved out first, because erasing the entry destroys the string it holds.
    std::string url = std::move(found->second);
    in_flight_.erase(found);
    return url;
}

void RemoteRefresh::stop()
{
    // Nothing here sets this back. Fetches already in flight keep their entries, so their outcomes
    // can still be taken.
    stopped_ = true;
    timer_->stop();
}

}  // namespace corvane::ui
