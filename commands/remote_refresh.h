// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/remote/remote_profile.h"
#include "core/store/profile.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

class QTimer;

namespace corvane::ui {

class RemoteSourceFetcher;

// The system clock in seconds since the epoch, the unit of a remote profile's refresh times.
std::int64_t seconds_since_epoch();

// When the window fetches its remote profiles: those overdue at once, the others when they fall due,
// through one timer set to the earliest due time. Each profile has at most one fetch in flight, from
// the request until its outcome is taken.
class RemoteRefresh final : public QObject {
    Q_OBJECT

public:
    // The timer counts only time the machine was awake, and the wall clock can be set by hand, so it
    // never waits longer than this before it compares the due times with the clock again.
    static constexpr std::chrono::minutes LONGEST_WAIT{10};

    RemoteRefresh(RemoteSourceFetcher& fetcher, std::function<std::int64_t()> clock,
                  std::function<const ProfileList&()> profiles, QObject* parent = nullptr);

    std::int64_t now() const { return clock_(); }
    // Fetches every remote profile that is due, then sets the timer.
    void run_due();
    // Sets the timer for the earliest due time of the profiles as they are now.
    void reschedule();
    // Fetches this profile now, due or not; nothing when a fetch of it is in flight.
    void fetch(std::string_view profile_id, const RemoteSource& source);
    bool in_flight(std::string_view profile_id) const;
    // Ends the flight of the profile's fetch: the address it was asked for, or nothing when none was
    // (the outcome is then not this window's).
    std::optional<std::string> take_outcome(const QString& profile_id);
    void stop();

signals:
    // The timer fired: the owner decides whether to run_due() now.
    void due();

private:
    RemoteSourceFetcher& fetcher_;
    std::function<std::int64_t()> clock_;
    std::function<const ProfileList&()> profiles_;
    QTimer* timer_;                                           // "remote_refresh_timer"
    std::unordered_map<std::string, std::string> in_flight_;  // profile id -> the address asked for
    bool stopped_ = false;
};

}  // namespace corvane::ui
