// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "commands/remote_profile_request.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace corvane::ui {

// The New Remote Profile form: name, address, refresh interval and block-list mode, in the window's
// dark colours. It only collects the answer; the command checks it.
class NewRemoteProfileDialog final : public QDialog {
    Q_OBJECT

public:
    explicit NewRemoteProfileDialog(const RemoteProfileRequest& initial, QWidget* parent = nullptr);

    RemoteProfileRequest request() const;

private:
    QLineEdit* name_;
    QLineEdit* url_;
    QComboBox* every_;
    QCheckBox* block_list_;
};

}  // namespace corvane::ui
