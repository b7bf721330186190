// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/profile_item.h"

#include "commands/qt_text.h"
#include "ui/app.h"
#include "ui/row_check_box.h"
#include "ui/shortcuts.h"
#include "ui/theme.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QRegion>
#include <QWheelEvent>

namespace corvane::ui {

ProfileItem::ProfileItem(App& app, std::size_t profile_index, const Profile& profile, QWidget* parent)
    : QFrame(parent),
      app_(app),
      profile_index_(profile_index),
      profile_id_(corvane::profile_id(profile)),
      cb_(new RowCheckBox(this)),
      lbl_(new QLabel(to_qstring(display_name(profile)), this)),
      menu_(new QMenu(this))
{
    setObjectName(QStringLiteral("profile_item_%1").arg(profile_index));
    // The row, not its parts, takes the keyboard focus (Tab and the arrows; clicks leave it where it
    // is); list_navigation.cpp gives it its keys.
    setFocusPolicy(Qt::TabFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);

    cb_->setObjectName(QStringLiteral("cb"));
    cb_->setChecked(profile_checked(profile));
    cb_->setFocusPolicy(Qt::NoFocus);
    // clicked, not toggled: only the user's toggle runs the command, not the command resetting the box.
    connect(cb_, &QCheckBox::clicked, this, &ProfileItem::on_check);
    layout->addSpacing(5);
    layout->addWidget(cb_);

    lbl_->setObjectName(QStringLiteral("lbl"));
    lbl_->setCursor(Qt::PointingHandCursor);
    lbl_->setFont(theme::label_font(13));
    lbl_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lbl_->installEventFilter(this);
    layout->addSpacing(5);
    layout->addWidget(lbl_, 1);
    layout->addSpacing(5);

    menu_->setTearOffEnabled(false);
    // The entries show the window's shortcuts; here those keys count only while the menu is open.
    const auto add_entry = [this](const QString& text, void (ProfileItem::*command)(), const QKeySequence& keys) {
        QAction* entry = menu_->addAction(text, this, command);
        entry->setShortcut(keys);
        entry->setShortcutContext(Qt::WidgetShortcut);
    };
    add_entry(QStringLiteral("Delete"), &ProfileItem::delete_profile, shortcuts::remove());
    add_entry(QStringLiteral("Rename"), &ProfileItem::rename_profile, shortcuts::rename());
    add_entry(QStringLiteral("Duplicate"), &ProfileItem::copy_profile, shortcuts::duplicate());
    menu_->addAction(QStringLiteral("Group…"), this, &ProfileItem::group_profile)
        ->setObjectName(QStringLiteral("group_entry"));

    show_state(is_current() ? RowState::selected : RowState::rest);
    hover_check_.setInterval(HOVER_CHECK_MS);
    connect(&hover_check_, &QTimer::timeout, this, [this] {
        if (!pointer_inside())
            on_leave();
    });
}

bool ProfileItem::is_current() const
{
    return app_.is_current(profile_id_);
}

void ProfileItem::show_state(RowState state)
{
    apply_row_state(*this, state);
    apply_row_state(*lbl_, state);
    apply_row_state(*cb_, state);
}

void ProfileItem::on_enter()
{
    if (is_current())
        return;
    show_state(RowState::hover);
    hover_check_.start();
}

void ProfileItem::on_leave()
{
    hover_check_.stop();
    if (!is_current())
        show_state(RowState::rest);
}

bool ProfileItem::pointer_inside() const
{
    // The visible part only: a row half scrolled out of the list is not under a pointer beside the list.
    return isVisible() && visibleRegion().contains(mapFromGlobal(QCursor::pos()));
}

void ProfileItem::show_menu(const QPoint& global_position)
{
    menu_->popup(global_position);
}

bool ProfileItem::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lbl_ && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton) {
            app_.select_profile(profile_id_);
            return true;
        }
        if (press->button() == Qt::RightButton || press->button() == Qt::MiddleButton) {
            show_menu(press->globalPosition().toPoint());
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void ProfileItem::enterEvent(QEnterEvent* event)
{
    QFrame::enterEvent(event);
    on_enter();
}

void ProfileItem::leaveEvent(QEvent* event)
{
    QFrame::leaveEvent(event);
    on_leave();
}

void ProfileItem::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        event->accept();
        app_.select_profile(profile_id_);
        return;
    }
    QFrame::mousePressEvent(event);
}

void ProfileItem::wheelEvent(QWheelEvent* event)
{
    // The list scrolls only where the canvas or the inner frame itself gets the wheel.
    event->accept();
}

void ProfileItem::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    paint_focus_mark(*this);
}

void ProfileItem::contextMenuEvent(QContextMenuEvent* event)
{
    // The pointer's menu opens from the label only (its press handler); the keyboard's from anywhere.
    if (event->reason() != QContextMenuEvent::Keyboard) {
        event->ignore();
        return;
    }
    event->accept();
    show_menu(lbl_->mapToGlobal(QPoint(0, lbl_->height())));
}

}  // namespace corvane::ui
