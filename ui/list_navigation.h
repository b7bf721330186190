// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QKeyEvent;
class QWidget;

namespace corvane::ui {

class ProfileItem;
class ScrollableFrame;

// Walking the profile list with the keyboard. Watches the Local Hosts entry and every row: the arrow
// keys, Home and End select the item above, below, first or last (Local Hosts first) and move the
// focus with the selection; Return selects the focused item; Space toggles a row's check box; the
// menu key or Shift+F10 opens a row's menu; Ctrl+Tab goes to the editor. On the editor it watches
// Ctrl+Tab, which goes to the selected item of the list, and Ctrl+Shift+Tab, which goes back to the
// New Host Profile button (Tab itself types a tab there).
class ListNavigation final : public QObject {
    Q_OBJECT

public:
    // The widgets of the list and the calls that move the selection, wired by the window.
    struct List {
        QWidget& local_hosts;
        const std::vector<QPointer<ProfileItem>>& rows;  // rebuilt in place with the list
        ScrollableFrame& container;
        QWidget& new_profile_button;
        QWidget& editor;
        std::function<bool(std::string_view profile_id)> is_current;
        std::function<void(std::optional<std::string> profile_id)> select_profile;
    };

    ListNavigation(List list, QObject* parent);

    // Gives the keyboard focus to the list's item for the profile being edited (Local Hosts when none).
    void focus_selected_item();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool on_list_key(QWidget& item, ProfileItem* row, const QKeyEvent& key);
    bool on_editor_key(const QKeyEvent& key);
    // Position in the list: 0 is Local Hosts, 1 + n is row n.
    int position_of(const QWidget& item) const;
    int item_count() const;
    void select_position(int position);
    QWidget* item_at(int position) const;

    void show_item(QWidget& item, Qt::FocusReason reason);

    List list_;
};

}  // namespace corvane::ui
