// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "commands/hosts_sync.h"
#include "core/history/history_store.h"

#include "core/text/text_source.h"

#include <QObject>
#include <QString>

#include <string>
#include <string_view>

namespace corvane::ui {

// The window's side of the hosts file's history, kept beside the profile store: the sync pipeline
// (HostsSync) with the window's cause for a plain save ("Saved"), a failure printed and told through
// last_error(), and a signal for each version added.
class HistoryKeeper final : public QObject {
    Q_OBJECT

public:
    HistoryKeeper(const std::string& store_path, const std::string& hosts_path, QObject* parent = nullptr);

    history::HistoryStore& store() { return sync_.history(); }
    commands::HostsSync& sync() { return sync_; }

    // Once the helper has confirmed the text written.
    void record(TextSource& text, std::string_view cause);

    const QString& last_error() const { return last_error_; }

signals:
    // A version was added (the History view shows it).
    void recorded();

private:
    void note(const std::string& why);

    commands::HostsSync sync_;
    QString last_error_;
};

}  // namespace corvane::ui
