// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/history/history_store.h"

#include "core/text/text_source.h"

#include <QObject>
#include <QString>

#include <string>
#include <string_view>

namespace corvane::ui {

// The window's side of the hosts file's history, kept beside the profile store: the file as found
// before the first write, and every text the helper confirmed written. A failure to keep history
// never stands in the way of a write; it is printed and told through last_error().
class HistoryKeeper final : public QObject {
    Q_OBJECT

public:
    explicit HistoryKeeper(const std::string& store_path, QObject* parent = nullptr);

    history::HistoryStore& store() { return store_; }

    // Before a text goes to the helper.
    void keep_original(const std::string& hosts_path);
    // Once the helper has confirmed the text written.
    void record(TextSource& text, std::string_view cause);

    const QString& last_error() const { return last_error_; }

signals:
    // A version was added (the History view shows it).
    void recorded();

private:
    void note(const Status& status);

    history::HistoryStore store_;
    QString last_error_;
};

}  // namespace corvane::ui
