// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/remote/remote_profile.h"
#include "ui/count_text.h"  // line_count_text, for the bar's users

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace corvane::ui {

class ElidedLabel;

// The strip above a remote profile's read-only text: where the list comes from, how the last refresh
// went, and the Refresh and Make local buttons.
class RemoteBar final : public QFrame {
    Q_OBJECT

public:
    explicit RemoteBar(QWidget* parent = nullptr);

    // refreshing: a fetch is in flight. note: what the last refresh brought that the user should know
    // (new conflicts), or empty.
    void show_source(const RemoteSource& source, bool refreshing, const QString& note);

signals:
    void refresh_clicked();
    void make_local_clicked();

private:
    QLabel* marker_;
    ElidedLabel* source_label_;
    QLabel* result_label_;
    QLabel* note_label_;
    QPushButton* refresh_button_;
    QPushButton* make_local_button_;
};

// The ⇣ that marks a remote profile, in the bar and on its row: bold, larger than the text beside it,
// and light on the dark theme, with a name a screen reader speaks.
QLabel* make_remote_marker(QWidget* parent, int point_size);
// The first line of the bar, after its marker: where the list comes from and how often it is refreshed.
QString source_text(const RemoteSource& source);
// The second: how the last refresh went, each count said once.
QString result_text(const RemoteSource& source, bool refreshing);
// A refresh time as the bar shows it, in local time.
QString refresh_time_text(std::int64_t seconds_since_epoch);

}  // namespace corvane::ui
