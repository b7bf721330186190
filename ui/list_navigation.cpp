// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/list_navigation.h"

#include "ui/profile_item.h"
#include "ui/scrollable_frame.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace corvane::ui {

// Turns key presses into moves of the selection and the focus. The event filter picks a handler by
// the watched widget; a handler returns true to consume the key and false to let the widget have
// it. List keys become a position, which select_position() checks, passes on as a profile id and
// then looks up again to place the focus. The list is held mostly by reference, so its widgets and
// row vector must outlive this object's use of them.
ListNavigation::ListNavigation(List list, QObject* parent) : QObject(parent), list_(std::move(list)) {}

bool ListNavigation::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto& key = *static_cast<QKeyEvent*>(event);
    if (watched == &list_.editor)
        return on_editor_key(key);
    if (auto* row = qobject_cast<ProfileItem*>(watched))
        return on_list_key(*row, row, key);
    if (watched == &list_.local_hosts)
        return on_list_key(list_.local_hosts, nullptr, key);
    return QObject::eventFilter(watched, event);
}

bool ListNavigation::on_list_key(QWidget& item, ProfileItem* row, const QKeyEvent& key)
{
    // Keys on the numeric pad carry this modifier; left in, it would make the pad's Enter fail the
    // no-modifier test below.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (key.key() == Qt::Key_Tab && modifiers == Qt::ControlModifier) {
        list_.editor.setFocus(Qt::TabFocusReason);
        return true;
    }
    if (row != nullptr && (key.key() == Qt::Key_Menu || (key.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier))) {
        // A key press has no pointer position, so the menu opens at the label's lower left corner.
        row->show_menu(row->lbl()->mapToGlobal(QPoint(0, row->lbl()->height())));
        return true;
    }
    if (modifiers != Qt::NoModifier)
        return false;
    const int position = position_of(item);
    switch (key.key()) {
    case Qt::Key_Up:
        // On the first item this asks for -1, which select_position() ignores; the key is consumed
        // all the same.
        select_position(position - 1);
        return true;
    case Qt::Key_Down:
        select_position(position + 1);
        return true;
    case Qt::Key_Home:
        select_position(0);
        return true;
    case Qt::Key_End:
        // With 3 rows the count is 4, so End asks for position 3, the row at index 2.
        select_position(item_count() - 1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        select_position(position);
        return true;
    case Qt::Key_Space:
        if (row != nullptr)
            row->cb()->click();  // as a click: the box changes, then on_check runs; the selection stays
        else
            select_position(0);
        return true;
    default:
        return false;
    }
}

bool ListNavigation::on_editor_key(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (!(modifiers & Qt::ControlModifier))
        return false;
    if (key.key() == Qt::Key_Tab && modifiers == Qt::ControlModifier) {
        focus_selected_item();
        return true;
    }
    // Shift+Tab can arrive as Backtab or as Tab with Shift; Ctrl is already certain here.
    if (key.key() == Qt::Key_Backtab || (key.key() == Qt::Key_Tab && (modifiers & Qt::ShiftModifier))) {
        list_.new_profile_button.setFocus(Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

void ListNavigation::focus_selected_item()
{
    // Stays 0, the Local Hosts entry, if no live row is current.
    int position = 0;
    for (std::size_t index = 0; index < list_.rows.size(); ++index) {
        if (list_.rows[index] && list_.is_current(list_.rows[index]->profile_id()))
            position = int(index) + 1;
    }
    if (QWidget* item = item_at(position))
        show_item(*item, Qt::TabFocusReason);
}

int ListNavigation::position_of(const QWidget& item) const
{
    for (std::size_t index = 0; index < list_.rows.size(); ++index) {
        if (list_.rows[index] == &item)
            return int(index) + 1;
    }
    return 0;
}

int ListNavigation::item_count() const
{
    return int(list_.rows.size()) + 1;
}

QWidget* ListNavigation::item_at(int position) const
{
    if (position == 0)
        return &list_.local_hosts;
    // A negative position wraps to a huge index and fails the bound check, giving null.
    const std::size_t index = std::size_t(position - 1);
    return index < list_.rows.size() ? list_.rows[index].data() : nullptr;
}

void ListNavigation::select_position(int position)
{
    if (position < 0 || position >= item_count())
        return;
    if (position == 0) {
        list_.select_profile(std::nullopt);
    } else {
        ProfileItem* row = list_.rows[std::size_t(position - 1)];
        if (row == nullptr)
            return;
        // The id travels in a string of its own, so it outlasts the row; the call may delete the
        // row, so don't use it afterwards.
        list_.select_profile(row->profile_id());
    }
    // The selection rebuilt the rows: the focus goes to the new one at that position.
    if (QWidget* item = item_at(position))
        show_item(*item, Qt::OtherFocusReason);
}

void ListNavigation::show_item(QWidget& item, Qt::FocusReason reason)
{
    item.setFocus(reason);
    list_.container.ensureWidgetVisible(&item, 0, 0);
}

}  // namespace corvane::ui
