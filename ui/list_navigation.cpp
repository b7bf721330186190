// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/list_navigation.h"

#include "ui/app.h"
#include "ui/hosts_editor.h"
#include "ui/hover_label.h"
#include "ui/profile_item.h"
#include "ui/scrollable_frame.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace corvane::ui {

ListNavigation::ListNavigation(App& app) : QObject(&app), app_(app) {}

bool ListNavigation::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto& key = *static_cast<QKeyEvent*>(event);
    if (watched == app_.text_)
        return on_editor_key(key);
    if (auto* row = qobject_cast<ProfileItem*>(watched))
        return on_list_key(*row, row, key);
    if (watched == app_.sys_hosts_lbl_)
        return on_list_key(*app_.sys_hosts_lbl_, nullptr, key);
    return QObject::eventFilter(watched, event);
}

bool ListNavigation::on_list_key(QWidget& item, ProfileItem* row, const QKeyEvent& key)
{
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (key.key() == Qt::Key_Tab && modifiers == Qt::ControlModifier) {
        app_.text_->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (row != nullptr && (key.key() == Qt::Key_Menu || (key.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier))) {
        row->show_menu(row->lbl()->mapToGlobal(QPoint(0, row->lbl()->height())));
        return true;
    }
    if (modifiers != Qt::NoModifier)
        return false;
    const int position = position_of(item);
    switch (key.key()) {
    case Qt::Key_Up:
        select_position(position - 1);
        return true;
    case Qt::Key_Down:
        select_position(position + 1);
        return true;
    case Qt::Key_Home:
        select_position(0);
        return true;
    case Qt::Key_End:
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
    if (key.key() == Qt::Key_Backtab || (key.key() == Qt::Key_Tab && (modifiers & Qt::ShiftModifier))) {
        app_.new_profile_button_->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

void ListNavigation::focus_selected_item()
{
    int position = 0;
    for (std::size_t index = 0; index < app_.rows_.size(); ++index) {
        if (app_.rows_[index] && app_.is_current(app_.rows_[index]->profile_id()))
            position = int(index) + 1;
    }
    if (QWidget* item = item_at(position)) {
        item->setFocus(Qt::TabFocusReason);
        app_.profile_list_container_->ensureWidgetVisible(item, 0, 0);
    }
}

int ListNavigation::position_of(const QWidget& item) const
{
    for (std::size_t index = 0; index < app_.rows_.size(); ++index) {
        if (app_.rows_[index] == &item)
            return int(index) + 1;
    }
    return 0;
}

int ListNavigation::item_count() const
{
    return int(app_.rows_.size()) + 1;
}

QWidget* ListNavigation::item_at(int position) const
{
    if (position == 0)
        return app_.sys_hosts_lbl_;
    const std::size_t index = std::size_t(position - 1);
    return index < app_.rows_.size() ? app_.rows_[index].data() : nullptr;
}

void ListNavigation::select_position(int position)
{
    if (position < 0 || position >= item_count())
        return;
    if (position == 0) {
        app_.select_profile(std::nullopt);
    } else {
        ProfileItem* row = app_.rows_[std::size_t(position - 1)];
        if (row == nullptr)
            return;
        app_.select_profile(row->profile_id());
    }
    // The selection rebuilt the rows: the focus goes to the new one at that position.
    if (QWidget* item = item_at(position)) {
        item->setFocus(Qt::OtherFocusReason);
        app_.profile_list_container_->ensureWidgetVisible(item, 0, 0);
    }
}

}  // namespace corvane::ui
