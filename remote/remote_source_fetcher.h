// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// remote_fetcher.h declares FetchOutcome to the meta-type system, which the queued signal needs.
#include "core/remote/remote_profile.h"
#include "core/remote/remote_update.h"
#include "remote/remote_fetcher.h"

#include <QObject>
#include <QString>

#include <memory>

namespace corvane::ui {

// Where the window gets remote profiles from. The window only asks and waits for finished(); how
// the list is downloaded and checked is the fetcher's business, so tests can answer at once.
class RemoteSourceFetcher : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts fetching source for the profile; a second fetch for an id still running is ignored.
    // finished() may come before this returns.
    virtual void fetch(const QString& profile_id, const RemoteSource& source) = 0;
    virtual bool busy(const QString& profile_id) const = 0;

signals:
    void finished(const QString& profile_id, const corvane::FetchOutcome& outcome);
};

// The fetcher the window ships with: over the network, the checks off the window's thread.
std::unique_ptr<RemoteSourceFetcher> make_network_fetcher();

}  // namespace corvane::ui
