// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The sidebar's profile list: its rows, their order for the keyboard, and Local Hosts above them.
#include "ui/app.h"

#include "commands/qt_text.h"
#include "ui/hosts_editor.h"
#include "ui/hover_label.h"
#include "ui/list_navigation.h"
#include "ui/profile_item.h"
#include "ui/remote_profiles.h"
#include "ui/scrollable_frame.h"
#include "ui/theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane::ui {

namespace {

// A profile of a group carries its group's name after its own, in the list's quiet colour; a profile
// without one keeps the row it always had.
void mark_group(ProfileItem& row, const Profile& profile)
{
    const QString group = to_qstring(profile_group(profile));
    if (group.isEmpty())
        return;
    auto* mark = new QLabel(group, &row);
    mark->setObjectName(QStringLiteral("group_mark"));
    mark->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(theme::SECTION_TITLE_TEXT));
    mark->setFont(theme::label_font(11));
    mark->setContentsMargins(6, 0, 0, 0);
    mark->setToolTip(QStringLiteral("Group %1: switching this profile on switches the others of %1 off").arg(group));
    mark->setAccessibleName(QStringLiteral("Group %1").arg(group));
    // After the name, before the row's right margin.
    if (auto* layout = qobject_cast<QBoxLayout*>(row.layout()))
        layout->insertWidget(layout->count() - 1, mark);
}

}  // namespace

void App::refresh_sidebar()
{
    QVBoxLayout* layout = profile_list_container_->rows_layout();
    // A row with the keyboard focus hands it on to its successor, so a keyboard user stays in the list.
    // The window's focus child, not the application's focus: a dialog of the command may still be
    // closing, with the window not yet active again.
    std::optional<std::string> focused_id;
    std::size_t focused_index = 0;
    const QWidget* focused = root_.focusWidget();
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        if (rows_[index] && rows_[index] == focused) {
            focused_id = rows_[index]->profile_id();
            focused_index = index;
        }
    }
    // A row's own handler may have triggered this rebuild and still runs on that row, so old rows are
    // only taken off the screen here and destroyed once control is back in the event loop.
    for (const QPointer<ProfileItem>& row : rows_) {
        if (!row)
            continue;
        layout->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    rows_.clear();

    const ProfileList& profiles = state_.profiles;
    rows_.reserve(profiles.size());
    for (std::size_t index = 0; index < profiles.size(); ++index) {
        auto* row = new ProfileItem(*this, index, profiles[index], profile_list_container_->scrollable_frame());
        layout->addWidget(row);
        row->show();  // at once, not on the layout's queued show, so the list never flashes empty
        row->installEventFilter(navigation_);
        mark_group(*row, profiles[index]);
        remote_->decorate_row(*row, profiles[index]);
        rows_.emplace_back(row);
    }
    set_list_tab_order();
    if (focused_id)
        refocus_list(*focused_id, focused_index);

    apply_row_state(*sys_hosts_lbl_, state_.current_profile_id ? RowState::rest : RowState::selected);
}

void App::set_list_tab_order()
{
    // Local Hosts, the rows from top to bottom, the sidebar's buttons (New Host Profile first), then the editor.
    QWidget* previous = sys_hosts_lbl_;
    for (const QPointer<ProfileItem>& row : rows_) {
        QWidget::setTabOrder(previous, row);
        previous = row;
    }
    for (auto* button : new_profile_button_->parentWidget()->findChildren<QPushButton*>()) {
        QWidget::setTabOrder(previous, button);
        previous = button;
    }
    QWidget::setTabOrder(previous, text_);
}

void App::refocus_list(const std::string& profile_id, std::size_t old_index)
{
    QWidget* target = sys_hosts_lbl_;
    for (const QPointer<ProfileItem>& row : rows_) {
        if (row && row->profile_id() == profile_id)
            target = row;
    }
    // The focused row's profile is gone (deleted): its neighbour takes the focus.
    if (target == sys_hosts_lbl_ && !rows_.empty())
        target = rows_[std::min(old_index, rows_.size() - 1)];
    target->setFocus(Qt::OtherFocusReason);
    profile_list_container_->ensureWidgetVisible(target, 0, 0);
}

ProfileItem* App::row_for_commands() const
{
    ProfileItem* current = nullptr;
    for (const QPointer<ProfileItem>& row : rows_) {
        if (!row)
            continue;
        if (row->hasFocus())
            return row;
        if (is_current(row->profile_id()))
            current = row;
    }
    return current;
}

void App::on_sys_enter()
{
    if (state_.current_profile_id)
        apply_row_state(*sys_hosts_lbl_, RowState::hover);
}

void App::on_sys_leave()
{
    if (state_.current_profile_id)
        apply_row_state(*sys_hosts_lbl_, RowState::rest);
}
}  // namespace corvane::ui
