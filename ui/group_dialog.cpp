// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/group_dialog.h"

#include "ui/theme.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {

// The dialog takes the application's dark theme; only its hint is dimmer than its other text.
QString dialog_style_sheet()
{
    // Asks for a profile's group in an editable list and keeps the answer in the list's edit
    // field. OK and No Group both end in accept, the latter after emptying the field, so the
    // caller reads the answer the same way for both. Cancel rejects and leaves the field as it is,
    // so the text counts only after an accepted dialog.
    return QStringLiteral("QLabel#group_hint { color: %1; }").arg(QLatin1String(theme::SECTION_TITLE_TEXT));
}

}  // namespace

GroupDialog::GroupDialog(const QString& profile_name, const QString& current, const QStringList& groups,
                         QWidget* parent)
    : QDialog(parent), choice_(new QComboBox(this))
{
    setObjectName(QStringLiteral("group_dialog"));
    setWindowTitle(QStringLiteral("Group"));
    setStyleSheet(dialog_style_sheet());
    setMinimumWidth(380);

    auto* prompt = new QLabel(QStringLiteral("Group of [%1]:").arg(profile_name), this);
    prompt->setBuddy(choice_);
    choice_->setObjectName(QStringLiteral("group_choice"));
    choice_->setEditable(true);
    // A typed name is the answer as it stands; it joins the list only once a profile carries it.
    choice_->setInsertPolicy(QComboBox::NoInsert);
    // The groups go in before the current name: filling an empty combo box selects its first item,
    // which would overwrite the name.
    choice_->addItems(groups);
    choice_->setCurrentText(current);
    // Selected whole, so typing replaces the old name at once.
    choice_->lineEdit()->selectAll();
    choice_->setAccessibleName(QStringLiteral("Group"));

    auto* hint = new QLabel(QStringLiteral("One profile of a group is on at a time: switching one on switches the "
                                           "others off."),
                            this);
    hint->setObjectName(QStringLiteral("group_hint"));
    hint->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    QPushButton* no_group = buttons->addButton(QStringLiteral("No Group"), QDialogButtonBox::ResetRole);
    no_group->setObjectName(QStringLiteral("no_group_button"));
    no_group->setEnabled(!current.isEmpty());
    // A button with the reset role sets off neither accepted nor rejected of the box, so it has to
    // close the dialog itself.
    connect(no_group, &QPushButton::clicked, this, [this] {
        choice_->setCurrentText(QString());
        accept();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(choice_);
    layout->addWidget(hint);
    layout->addWidget(buttons);
    choice_->setFocus();
}

QString GroupDialog::group() const
{
    // For an editable combo box this is the edit field's text, whether or not it is in the list;
    // it is passed on untrimmed.
    return choice_->currentText();
}

}  // namespace corvane::ui
