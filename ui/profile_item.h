// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/store/profile.h"
#include "ui/theme.h"

#include <QFrame>
#include <QTimer>

#include <cstddef>
#include <string>

class QCheckBox;
class QLabel;
class QMenu;

namespace corvane::ui {

class App;

// One row of the profile list: the enable check box and the name. Rows are rebuilt by every
// refresh_sidebar, so profile_index always matches the current list while the row is shown.
class ProfileItem final : public QFrame {
    Q_OBJECT

public:
    // How often a row showing the hover colour checks that the pointer is still over it.
    static constexpr int HOVER_CHECK_MS = 100;

    ProfileItem(App& app, std::size_t profile_index, const Profile& profile, QWidget* parent);

    std::size_t profile_index() const { return profile_index_; }
    const std::string& profile_id() const { return profile_id_; }
    QCheckBox* cb() const { return cb_; }
    QLabel* lbl() const { return lbl_; }
    QMenu* menu() const { return menu_; }

    void on_check();
    void rename_profile();
    void delete_profile();
    void copy_profile();
    void group_profile();
    void show_menu(const QPoint& global_position);
    void on_enter();
    void on_leave();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool is_current() const;
    void show_state(RowState state);
    bool pointer_inside() const;

    App& app_;
    std::size_t profile_index_;
    std::string profile_id_;
    QCheckBox* cb_;
    QLabel* lbl_;
    QMenu* menu_;
    // A row rebuilt under the pointer can be told of the pointer's arrival with no word of its
    // leaving (the window system's enter for a widget shown under it comes late, or its leave goes
    // to the row that was destroyed), so a hovered row keeps checking where the pointer is.
    QTimer hover_check_;
};

}  // namespace corvane::ui
