// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/store/profile.h"
#include "core/remote/remote_update.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

class QAction;
class QPushButton;
class QWidget;

namespace corvane::ui {

class App;
class ProfileItem;
class RemoteBar;
class RemoteRefresh;
class RemoteSourceFetcher;

// The window's remote profiles: the New Remote Profile command, the bar and read-only text of a remote
// profile, the marker of its row, and the refreshes, each applied to the store's current record,
// saved, and synced when an enabled profile's text changed.
class RemoteProfiles final : public QObject {
    Q_OBJECT

public:
    explicit RemoteProfiles(App& app);
    ~RemoteProfiles() override;

    // The widgets the window places: the command's button in the sidebar, the bar above the editor.
    QPushButton* make_button(QWidget* parent);
    RemoteBar* make_bar(QWidget* parent);

    // Fetches the remote profiles that are overdue, and from then on each when it falls due.
    void start();
    void create_remote_profile();
    void refresh_current();
    void make_current_local();

    // Hooks of the window: the editor was loaded for the current item; the list was rebuilt; the list
    // was taken over from another program's change.
    void show_current();
    void decorate_row(ProfileItem& row, const Profile& profile) const;
    void profiles_changed();

private:
    struct Waiting {
        QString profile_id;
        std::string url;  // the address that was fetched
        FetchOutcome outcome;
    };

    void on_fetched(const QString& profile_id, const FetchOutcome& outcome);
    void apply_waiting();
    void apply(const Waiting& waiting);
    void take_outside_change();
    void report(const QString& text);

    App& app_;
    std::unique_ptr<RemoteSourceFetcher> fetcher_;
    RemoteRefresh* refresh_;
    RemoteBar* bar_ = nullptr;
    QAction* new_remote_profile_;
    std::deque<Waiting> waiting_;
    // Outcomes wait while a dialog is open: the command behind it holds a row's place in the list.
    QTimer retry_;
    // What the last refresh of a profile brought that the bar keeps saying (new conflicts).
    std::unordered_map<std::string, QString> notes_;
};

}  // namespace corvane::ui
