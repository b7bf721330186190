// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/remote/remote_update.h"
#include "core/store/profile.h"

#include "core/hosts/app_state.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

class QAction;
class QPushButton;
class QWidget;

namespace corvane::ui {

class Dialogs;
class HostsEditor;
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
    // What remote profiles need of the window, wired by its owner.
    struct Window {
        QWidget& root;  // holds the command's shortcut
        Dialogs& dialogs;
        std::function<AppState&()> state;
        std::function<bool()> closed;  // the window is closing: nothing more is fetched or applied
        std::function<HostsEditor&()> editor;
        std::function<void()> save_data;
        std::function<void()> refresh_sidebar;
        std::function<void()> refresh_editor;
        std::function<void(std::optional<std::string>)> select_profile;
        // Takes over another program's change to the store, the window's pending edits merged in.
        std::function<void()> take_outside_change;
        // Syncs the list after a refresh changed an enabled profile: the notice shows with the outcome.
        std::function<void(QString notice, std::string cause)> sync_refreshed;
        // Says what a refresh came to in the status bar, after the store's last failure if any.
        std::function<void(const QString& text)> report;
        // Tells the desktop what a refresh in the background needs the user for (a title and a text).
        std::function<void(const QString& title, const QString& text)> note;
    };

    // A list that could not be fetched this many times in a row is told to the desktop.
    static constexpr int FAILURES_BEFORE_NOTE = 3;

    RemoteProfiles(Window window, std::unique_ptr<RemoteSourceFetcher> fetcher, std::function<std::int64_t()> clock,
                   QObject* parent = nullptr);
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
    const Profile* current_profile() const;

    Window window_;
    std::unique_ptr<RemoteSourceFetcher> fetcher_;
    RemoteRefresh* refresh_;
    RemoteBar* bar_ = nullptr;
    QAction* new_remote_profile_;
    std::deque<Waiting> waiting_;
    // Outcomes wait while a dialog is open: the command behind it holds a row's place in the list.
    QTimer retry_;
    // What the last refresh of a profile brought that the bar keeps saying (new conflicts).
    std::unordered_map<std::string, QString> notes_;
    // Refreshes of a profile that failed in a row, since its last good one.
    std::unordered_map<std::string, int> failures_in_row_;
};

}  // namespace corvane::ui
