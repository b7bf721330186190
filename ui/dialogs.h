// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "commands/remote_profile_request.h"

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace corvane::ui {

// The modal questions the profile commands ask. An interface so the tests can answer from a script.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A question with Yes as the default button (Return answers yes); true for yes.
    virtual bool ask_yes_no(const QString& title, const QString& message) = 0;

    // The conflict question of switching a profile on. Its text asks for [是] or [否], so its buttons
    // carry those words whatever the locale; otherwise it is a yes/no question.
    virtual bool ask_conflict(const QString& title, const QString& message) { return ask_yes_no(title, message); }

    // A one-line prompt with the initial text filled in and selected; nothing when cancelled.
    virtual std::optional<QString> ask_text(const QString& title, const QString& prompt, const QString& initial) = 0;

    // A message with a warning icon and one OK button, for input that was refused. Scripts that
    // never meet refused input need not answer it.
    virtual void show_warning(const QString& /*title*/, const QString& /*message*/) {}

    // Group…: the profile's group, chosen from `groups` or typed, starting from `current`; an empty
    // answer (No Group) takes the profile out of its group; nothing when cancelled.
    virtual std::optional<QString> ask_group(const QString& /*profile_name*/, const QString& /*current*/,
                                             const QStringList& /*groups*/)
    {
        return std::nullopt;
    }

    // New Remote Profile: name, address, refresh interval and block-list mode, filled in from initial
    // (a refused answer comes back this way, so nothing typed is lost); nothing when cancelled.
    virtual std::optional<RemoteProfileRequest> ask_remote_profile(const RemoteProfileRequest& /*initial*/)
    {
        return std::nullopt;
    }
};

class QtDialogs final : public Dialogs {
public:
    // Beside its text, a title bar holds the window's icon and buttons; this much room is kept for them.
    static constexpr int TITLE_BAR_ROOM = 160;

    // The width a dialog needs for its title to show whole in the window manager's title bar, whose
    // font is usually the bold variant of the dialog's own.
    static int title_width(const QWidget& dialog, const QString& title);

    explicit QtDialogs(QWidget* parent) : parent_(parent) {}

    bool ask_yes_no(const QString& title, const QString& message) override;
    bool ask_conflict(const QString& title, const QString& message) override;
    std::optional<QString> ask_text(const QString& title, const QString& prompt, const QString& initial) override;
    void show_warning(const QString& title, const QString& message) override;
    std::optional<RemoteProfileRequest> ask_remote_profile(const RemoteProfileRequest& initial) override;
    std::optional<QString> ask_group(const QString& profile_name, const QString& current,
                                     const QStringList& groups) override;

private:
    QWidget* parent_;
};

}  // namespace corvane::ui
