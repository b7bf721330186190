// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/hosts/profile_host_lookup.h"

#include <QFrame>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace corvane::ui {

// The host name of a hosts line at column (from 0), or an empty text where the column is on the
// address, in a comment, or on white space. A line switched off by a disable marker counts as the
// line behind the marker.
QString host_name_at(const QString& line, int column);

// "Which line wins": a host name field and, for the hosts text as composed now, first the answer (the
// line answering for the name and where it comes from), then every line naming it in columns (how it
// stands, where it is, the line) that fit the panel's width. A click on a line asks for a jump to it.
class HostLookupPanel final : public QFrame {
    Q_OBJECT

public:
    // Looks a name up in what the window holds now.
    using Lookup = std::function<std::vector<ProfileHostLine>(const std::string& hostname)>;

    HostLookupPanel(Lookup lookup, QWidget* parent);

    // Shows the panel with the keyboard in its field; a name given is looked up at once.
    void open(const QString& hostname = QString());
    void close_panel();
    // Looks up the field's name and lists the lines.
    void look_up();

    QLineEdit* field() const { return field_; }
    // The answer, in one sentence: which line answers, or that none does.
    QLabel* answer() const { return answer_; }
    // A row per line naming the host, in the order they stand in the hosts text.
    QTreeWidget* results() const { return results_; }

    enum Column { STANDING_COLUMN, PLACE_COLUMN, LINE_COLUMN };

signals:
    // profile_id none: Local Hosts; line from 1 in that item's text.
    void jump_requested(std::optional<std::string> profile_id, std::size_t line);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void on_item_clicked(QTreeWidgetItem* item);
    // The standing and the place take what they need up to a third of the width each, the line the
    // rest; what does not fit is elided, never scrolled sideways.
    void fit_columns();

    Lookup lookup_;
    QLineEdit* field_;
    QLabel* answer_;
    QTreeWidget* results_;
};

}  // namespace corvane::ui
