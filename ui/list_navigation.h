// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

namespace corvane::ui {

class App;
class ProfileItem;

// Walking the profile list with the keyboard. Watches the Local Hosts entry and every row: the arrow
// keys, Home and End select the item above, below, first or last (Local Hosts first) and move the
// focus with the selection; Return selects the focused item; Space toggles a row's check box; the
// menu key or Shift+F10 opens a row's menu; Ctrl+Tab goes to the editor. On the editor it watches
// Ctrl+Tab, which goes to the selected item of the list, and Ctrl+Shift+Tab, which goes back to the
// New Host Profile button (Tab itself types a tab there).
class ListNavigation final : public QObject {
    Q_OBJECT

public:
    explicit ListNavigation(App& app);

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

    App& app_;
};

}  // namespace corvane::ui
