// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "commands/preferences.h"
#include "tray/tray_icon.h"
#include "tray/tray_profiles.h"

#include <QString>

#include <memory>
#include <string>

class QWidget;

namespace corvane::ui {

class App;

// The tray's view of the window's App: the profiles it lists and the actions it runs, each through
// the App's own code (a switch is App::switch_profile, conflict question included). It also keeps
// the two preferences, hides the window on close when the user keeps Corvane in the tray, and tells
// the desktop what happened in the background while the window is hidden or not focused.
class AppTray final : public tray::TrayProfiles {
    Q_OBJECT

public:
    // executable: what the login entry starts (with --tray).
    AppTray(App& app, std::string preferences_path, std::string executable, QObject* parent = nullptr);
    ~AppTray() override;

    std::vector<tray::TrayEntry> entries() const override;
    void switch_profile(std::size_t index, bool on) override;
    std::vector<tray::TrayOption> options() const override;
    void set_option(std::size_t index, bool on) override;
    void switch_all_off() override;
    void open_window() override;
    void quit() override;

    tray::Tray& tray() { return *tray_; }
    const commands::Preferences& preferences() const { return preferences_; }
    // Whether a note goes to the desktop now: the window is hidden or another window has the focus.
    bool window_in_background() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void note(const QString& title, const QString& text);
    void on_write_failed(const QString& why);
    void on_preference_failed(const std::string& why);

    App& app_;
    std::string preferences_path_;
    std::string executable_;
    commands::Preferences preferences_;
    std::unique_ptr<tray::Tray> tray_;
    // The profile a switch from the tray changed, until the helper has written it (or could not).
    QString pending_switch_;
};

}  // namespace corvane::ui
