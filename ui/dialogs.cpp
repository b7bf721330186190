// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialogs.h"

#include "ui/group_dialog.h"
#include "ui/new_remote_profile_dialog.h"

#include <QFontMetrics>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace corvane::ui {

// Asks the application's questions through modal Qt dialogs. Each method builds its dialog on the
// stack with parent_ as parent and blocks in exec() until it is answered, so nothing outlives the
// call. The yes/no questions come back as a bool; those that collect input return a value only
// when accepted, and nullopt otherwise. The width measured here feeds the text prompt, whose field
// is widened to fit its title.
int QtDialogs::title_width(const QWidget& dialog, const QString& title)
{
    // A copy, so making it bold for measuring leaves the dialog's own font alone.
    QFont font = dialog.font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) + TITLE_BAR_ROOM;
}

bool QtDialogs::ask_yes_no(const QString& title, const QString& message)
{
    QMessageBox box(QMessageBox::Question, title, message, QMessageBox::Yes | QMessageBox::No, parent_);
    box.setDefaultButton(QMessageBox::Yes);
    // Escape, or closing the box by its title bar, thus counts as No.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool QtDialogs::ask_conflict(const QString& title, const QString& message)
{
    QMessageBox box(QMessageBox::Question, title, message, QMessageBox::Yes | QMessageBox::No, parent_);
    // Only the captions change; the buttons keep their Yes and No roles, so the result is still
    // compared with QMessageBox::Yes.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtDialogs::ask_text(const QString& title, const QString& prompt, const QString& initial)
{
    QInputDialog dialog(parent_);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(initial);
    // The field is QInputDialog's own child, found by type; without one the prompt still runs,
    // unwidened.
    if (auto* line = dialog.findChild<QLineEdit*>()) {
        // The prompt's own content is narrow, and the dialog's layout sets its size from that content;
        // a field as wide as the title needs keeps the title bar from cutting the title short.
        const QMargins margins = dialog.layout() != nullptr ? dialog.layout()->contentsMargins() : QMargins();
        // The margins already add to the dialog's width: a title needing 400 with margins of 9 on
        // each side asks for a field of 382.
        line->setMinimumWidth(
            std::max(line->minimumSizeHint().width(), title_width(dialog, title) - margins.left() - margins.right()));
        // Selected, so typing replaces the proposal at once.
        line->selectAll();
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // An accepted empty field gives an empty string, which callers can tell from nullopt.
    return dialog.textValue();
}

void QtDialogs::show_warning(const QString& title, const QString& message)
{
    QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::Ok, parent_);
    box.exec();
}

std::optional<RemoteProfileRequest> QtDialogs::ask_remote_profile(const RemoteProfileRequest& initial)
{
    NewRemoteProfileDialog dialog(initial, parent_);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.request();
}

std::optional<QString> QtDialogs::ask_group(const QString& profile_name, const QString& current,
                                            const QStringList& groups)
{
    GroupDialog dialog(profile_name, current, groups, parent_);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.group();
}

}  // namespace corvane::ui
