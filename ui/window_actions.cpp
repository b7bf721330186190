// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/window_actions.h"

#include "ui/profile_item.h"
#include "ui/shortcuts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace corvane::ui {

// The actions go with the controller they act on (the parent); the window only lists them for their shortcuts.
WindowActions::WindowActions(QWidget& root, QLabel& status, std::function<ProfileItem*()> target_row, QObject* parent)
    : QObject(parent), target_row_(std::move(target_row))
{
    new_profile_ = add(root, "action_new_profile", QStringLiteral("New Host Profile"), shortcuts::new_profile());

    rename_ = add(root, "action_rename", QStringLiteral("Rename"), shortcuts::rename());
    // The row is asked for when the action fires, not now, so the command acts on the target of
    // that moment. With no target row the action does nothing; the two handlers after it and the
    // toggle work the same way.
    connect(rename_, &QAction::triggered, this, [this] {
        if (ProfileItem* row = target_row_())
            row->rename_profile();
    });
    remove_ = add(root, "action_delete", QStringLiteral("Delete"), shortcuts::remove());
    connect(remove_, &QAction::triggered, this, [this] {
        if (ProfileItem* row = target_row_())
            row->delete_profile();
    });
    duplicate_ = add(root, "action_duplicate", QStringLiteral("Duplicate"), shortcuts::duplicate());
    connect(duplicate_, &QAction::triggered, this, [this] {
        if (ProfileItem* row = target_row_())
            row->copy_profile();
    });
    toggle_ = add(root, "action_toggle", QStringLiteral("Enable or Disable"), shortcuts::toggle());
    connect(toggle_, &QAction::triggered, this, [this] {
        // As the user's own click: the box changes first, then the command runs.
        if (ProfileItem* row = target_row_())
            row->cb()->click();
    });

    save_now_ = add(root, "action_save_now", QStringLiteral("Save Now"), shortcuts::save_now());
    history_ = add(root, "action_history", QStringLiteral("History"), shortcuts::history());

    quit_ = add(root, "action_quit", QStringLiteral("Quit"), shortcuts::quit());
    // Quitting goes through the window's close event, so whatever the window does on closing,
    // including refusing, applies here too.
    connect(quit_, &QAction::triggered, &root, &QWidget::close);

    try_again_ = add(root, "action_try_again", QStringLiteral("Try again"), shortcuts::try_again());
    // A disabled action ignores its shortcut as well; set_retry_available() switches it on.
    try_again_->setEnabled(false);

    // The button sits at the right end of the status bar, in a margin the text keeps free for it.
    status_ = &status;
    // A child of the label, so it moves with the status bar and is deleted with it.
    try_again_button_ = new QPushButton(QStringLiteral("Try again"), &status);
    try_again_button_->setObjectName(QStringLiteral("try_again_button"));
    try_again_button_->setToolTip(QStringLiteral("Start the background helper again (%1)")
                                      .arg(try_again_->shortcut().toString(QKeySequence::NativeText)));
    try_again_button_->hide();
    // The button only triggers the action, so button, shortcut and context menu all end in the
    // same triggered() signal.
    connect(try_again_button_, &QPushButton::clicked, try_again_, &QAction::trigger);
    // No layout manages the button, so eventFilter() has to watch the label's size and move it.
    status.installEventFilter(this);
    status.addAction(try_again_);
    status.setContextMenuPolicy(Qt::ActionsContextMenu);
}

QAction* WindowActions::add(QWidget& root, const char* name, const QString& text, const QKeySequence& keys)
{
    // Owned by this object, so the pointers kept in the members stay valid as long as it lives.
    auto* action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only once its action is on a widget; with the window context it then fires
    // wherever the focus is in that window.
    root.addAction(action);
    return action;
}

// Switches action, button and text margin together. The margin is the button's width plus
// BUTTON_MARGIN on both sides: a width of 90 and a margin of 6 would reserve 102 pixels. When
// unavailable, the empty sheet gives the label its normal padding back.
void WindowActions::set_retry_available(bool available)
{
    try_again_->setEnabled(available);
    try_again_button_->setVisible(available);
    // Only the right padding changes; the window's style sheet keeps the rest of the status bar's look.
    status_->setStyleSheet(available ? QStringLiteral("QLabel#status { padding-right: %1px; }")
                                           .arg(try_again_button_->sizeHint().width() + 2 * BUTTON_MARGIN)
                                     : QString());
    // Showing the button does not resize the label, so the event filter cannot be relied on to
    // place it.
    place_try_again_button();
}

void WindowActions::place_try_again_button()
{
    const QSize size = try_again_button_->sizeHint();
    // Right-aligned and centred in height: in a 400 by 30 label, a 90 by 24 button with a margin
    // of 6 goes to x 304, y 3.
    try_again_button_->setGeometry(status_->width() - size.width() - BUTTON_MARGIN,
                                   (status_->height() - size.height()) / 2, size.width(), size.height());
}

bool WindowActions::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == status_ && event->type() == QEvent::Resize)
        place_try_again_button();
    // The base class returns false, so the label still handles its own resize.
    return QObject::eventFilter(watched, event);
}

}  // namespace corvane::ui
