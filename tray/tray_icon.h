// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "tray/tray_profiles.h"

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <vector>

namespace corvane::tray {

// Corvane's icon in the system tray (a StatusNotifierItem where the desktop offers one, the older tray
// protocol elsewhere) with its menu. The menu and the icon follow `profiles`: the icon shows whether
// any profile is on.
class Tray final : public QObject {
    Q_OBJECT

public:
    explicit Tray(TrayProfiles& profiles, QObject* parent = nullptr);

    static bool available() { return QSystemTrayIcon::isSystemTrayAvailable(); }
    void show() { icon_.show(); }
    void hide() { icon_.hide(); }
    bool visible() const { return icon_.isVisible(); }
    // A desktop notification from the icon (the freedesktop notification service where the desktop has it).
    void notify(const QString& title, const QString& text);

    QMenu& menu() { return menu_; }
    bool shows_profile_on() const { return any_on_; }
    // Fills the menu again from the profiles now, when they changed (also done on their signal).
    void refresh();

private:
    void refill();

    TrayProfiles& profiles_;
    QMenu menu_;
    QSystemTrayIcon icon_;
    QIcon on_icon_;
    QIcon off_icon_;
    std::vector<TrayEntry> shown_;
    std::vector<TrayOption> shown_options_;
    bool filled_ = false;
    bool any_on_ = false;
};

}  // namespace corvane::tray
