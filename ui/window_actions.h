// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

#include <functional>

class QAction;
class QLabel;
class QPushButton;
class QWidget;

namespace corvane::ui {

class ProfileItem;

// The window's commands as actions with keyboard shortcuts. The row commands work on the row that
// has the keyboard focus, else on the profile being edited; with Local Hosts shown they do nothing.
// The window connects the other actions to what they do.
class WindowActions final : public QObject {
    Q_OBJECT

public:
    // target_row: the row the row commands act on, or none.
    WindowActions(QWidget& root, QLabel& status, std::function<ProfileItem*()> target_row, QObject* parent);

    QAction* new_profile() const { return new_profile_; }
    QAction* rename() const { return rename_; }
    QAction* remove() const { return remove_; }
    QAction* duplicate() const { return duplicate_; }
    QAction* toggle() const { return toggle_; }
    QAction* save_now() const { return save_now_; }
    QAction* quit() const { return quit_; }
    QAction* history() const { return history_; }
    // Starts the helper again; enabled, with its button shown in the status bar, only after a start
    // failed or the helper ended.
    QAction* try_again() const { return try_again_; }
    QPushButton* try_again_button() const { return try_again_button_; }

    void set_retry_available(bool available);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr int BUTTON_MARGIN = 6;

    void place_try_again_button();
    QAction* add(QWidget& root, const char* name, const QString& text, const QKeySequence& keys);
    std::function<ProfileItem*()> target_row_;
    QAction* new_profile_;
    QAction* rename_;
    QAction* remove_;
    QAction* duplicate_;
    QAction* toggle_;
    QAction* save_now_;
    QAction* quit_;
    QAction* history_;
    QAction* try_again_;
    QPushButton* try_again_button_;
    QLabel* status_;
};

}  // namespace corvane::ui
