// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/new_remote_profile_dialog.h"

#include "ui/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {

// The choices in the order the box lists them. The constructor stores each value as its item's
// data and request() reads it back, so an interval left out here can be neither offered nor
// preselected.
constexpr RefreshInterval INTERVALS[] = {RefreshInterval::Off, RefreshInterval::Hourly, RefreshInterval::Daily,
                                         RefreshInterval::Weekly};

// The switch has no default, so a compiler that checks enum switches can point out a new interval
// that lacks a label.
QString interval_label(RefreshInterval every)
{
    switch (every) {
    case RefreshInterval::Off:
        return QStringLiteral("Off (only the Refresh button)");
    case RefreshInterval::Hourly:
        return QStringLiteral("Hourly");
    case RefreshInterval::Daily:
        return QStringLiteral("Daily");
    case RefreshInterval::Weekly:
        return QStringLiteral("Weekly");
    }
    // Reached only by a value that is none of the four intervals; its label is empty.
    return {};
}

// The dialog takes the application's dark theme; only its hint is dimmer than its other text.
QString dialog_style_sheet()
{
    // The selector matches the object name given to the hint in the constructor, so the two must
    // change together.
    return QStringLiteral("QLabel#remote_hint { color: %1; }").arg(QLatin1String(theme::SECTION_TITLE_TEXT));
}

}  // namespace

// Fills the form from the initial request, so a caller can offer earlier answers again. Each
// widget gets the dialog as its parent or joins its layout, and Qt deletes them with it; the
// members are plain pointers that own nothing.
NewRemoteProfileDialog::NewRemoteProfileDialog(const RemoteProfileRequest& initial, QWidget* parent)
    : QDialog(parent),
      name_(new QLineEdit(initial.name, this)),
      url_(new QLineEdit(initial.url, this)),
      every_(new QComboBox(this)),
      block_list_(new QCheckBox(QStringLiteral("Block list: keep only lines that block names"), this))
{
    setObjectName(QStringLiteral("new_remote_profile_dialog"));
    setWindowTitle(QStringLiteral("New Remote Profile"));
    setStyleSheet(dialog_style_sheet());
    setMinimumWidth(460);

    name_->setObjectName(QStringLiteral("remote_name_edit"));
    url_->setObjectName(QStringLiteral("remote_url_edit"));
    url_->setPlaceholderText(QStringLiteral("https://example.com/hosts"));
    every_->setObjectName(QStringLiteral("remote_every_box"));
    // The form's labels name the line edits to a reader; a combo box does not take its label's text.
    name_->setAccessibleName(QStringLiteral("Name"));
    url_->setAccessibleName(QStringLiteral("Address"));
    every_->setAccessibleName(QStringLiteral("Refresh"));
    for (RefreshInterval every : INTERVALS)
        every_->addItem(interval_label(every), int(every));
    // Looked up by the stored value and not by position, so the table can be reordered freely. An
    // interval missing from the table gives -1, which leaves the box with nothing selected.
    every_->setCurrentIndex(every_->findData(int(initial.every)));
    block_list_->setObjectName(QStringLiteral("remote_block_list_box"));
    block_list_->setChecked(initial.block_list);

    // The hint is shown whether or not the box is ticked, so the rule can be read before choosing
    // it.
    auto* hint = new QLabel(QStringLiteral("Lines that send a name to 0.0.0.0, 127.0.0.1, :: or ::1 are kept; the "
                                           "others are dropped, so the list can block names but never redirect "
                                           "them."),
                            this);
    hint->setObjectName(QStringLiteral("remote_hint"));
    hint->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name:"), name_);
    form->addRow(QStringLiteral("Address:"), url_);
    form->addRow(QStringLiteral("Refresh:"), every_);
    // The check box carries its own text, so it takes a whole row with no label beside it, as does
    // the hint.
    form->addRow(block_list_);
    form->addRow(hint);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Enter in one of the line edits then presses OK.
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    // OK closes the dialog whatever the fields hold, so request() can return a blank name or
    // address.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The name is the first thing to type, so the keyboard starts there.
    name_->setFocus();
}

// Reads the widgets at the moment of the call, so it has to run while the dialog still exists,
// after it closes or before. Name and address come back as typed, with no trimming.
RemoteProfileRequest NewRemoteProfileDialog::request() const
{
    RemoteProfileRequest answer;
    answer.name = name_->text();
    answer.url = url_->text();
    // Undoes the int conversion made when the items were added. The label plays no part, so its
    // wording can change without affecting the answer.
    answer.every = RefreshInterval(every_->currentData().toInt());
    answer.block_list = block_list_->isChecked();
    return answer;
}

}  // namespace corvane::ui
