// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;

namespace corvane::ui {

// Group…: a profile's group (environment), chosen from the existing groups or typed, or none. It only
// collects the answer; the command checks it.
class GroupDialog final : public QDialog {
    Q_OBJECT

public:
    GroupDialog(const QString& profile_name, const QString& current, const QStringList& groups,
                QWidget* parent = nullptr);

    // The text chosen or typed; empty after No Group.
    QString group() const;

private:
    QComboBox* choice_;
};

}  // namespace corvane::ui
