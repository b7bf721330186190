// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "commands/helper_link.h"
#include "commands/history_keeper.h"
#include "commands/store_sync.h"
#include "core/hosts/app_state.h"
#include "core/hosts/profile_merge.h"
#include "core/store/profile_store.h"
#include "ui/app_config.h"
#include "writer/client/helper_client.h"
#include "writer/client/helper_launcher.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QSplitter;
class QFrame;
class QPushButton;

namespace corvane::ui {

class Dialogs;
class EditorTools;
class ElidedLabel;
class StatusAnnouncement;
class HelperStarter;
class HistoryView;
class HostsEditor;
class HoverLabel;
class ListNavigation;
class ProfileItem;
class RemoteProfiles;
class ScrollableFrame;
class WindowActions;

// The editor window's controller: owns the app state, the store, the helper link and the widgets
// built on the top-level window `root`, and runs every handler in the order of steps they need.
class App final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* READY_TEXT = "Ready. Editing /etc/hosts (Auto-saves on idle)";

    App(QWidget& root, AppConfig config, Dialogs& dialogs, std::unique_ptr<writer::HelperLauncher> launcher,
        QObject* parent = nullptr);
    ~App() override;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    AppState& state() { return state_; }
    const AppState& state() const { return state_; }
    Dialogs& dialogs() { return dialogs_; }
    QWidget& root() { return root_; }
    bool is_current(std::string_view profile_id) const;
    bool save_pending() const { return save_job_.isActive(); }

    // Window and list (ui built on root).
    void setup_ui();
    void refresh_sidebar();
    void on_sys_enter();
    void on_sys_leave();

    // Editor and autosave.
    void select_profile(std::optional<std::string> profile_id);
    void render_local_hosts();
    void refresh_editor();
    void save_current_to_memory();
    void on_text_modified(bool modified);
    void trigger_save();

    // Store and helper link.
    bool save_data();
    void start_root_server();
    void check_server();
    // cause: what the user did, as the hosts file's history names it ("Enabled Dev").
    void compile_and_sync(std::string cause = {});
    // Sends a text as it is (a restored original), after keeping the file as found if it is the first write.
    void sync_text(history::PackedText text, std::string cause);
    // Runs a scheduled save now (before the session ends, for instance).
    void flush_pending_save();
    // The close path of the window and of Quit: a pending save runs first, then the helper gets its
    // stop word, once.
    void on_close();

    void create_profile();
    // The one switch behind a row's check box (and every other way to switch a profile): asks about
    // conflicts, switches, saves and syncs. False when the user declined, and nothing changed.
    bool switch_profile(std::size_t index, bool on);
    // After New Host Profile and Duplicate: the new profile is selected and the keyboard goes on in
    // its editor, at the end of its text.
    void edit_new_profile(std::string profile_id);

    // The hosts file's history (app_history.cpp): the History window, and going back to a version
    // after the user confirms. False when nothing was restored.
    HistoryKeeper& history() { return history_; }
    const AppConfig& config() const { return config_; }
    void open_history();
    bool restore_version(const history::HistoryEntry& entry);

    // The window's commands with their shortcuts; built by setup_ui.
    WindowActions& actions() { return *actions_; }
    // Find, replace, go to line and the host lookup; built by setup_ui.
    EditorTools& tools() { return *tools_; }

signals:
    // The list or a profile's state changed: a change here (saved) or another program's (taken over).
    void profiles_changed();
    // The helper wrote a text to the hosts file, or a text could not be written (and why).
    void hosts_written();
    void hosts_write_failed(const QString& why);
    // Something that happened in the background and needs the user: a note for the desktop.
    void background_note(const QString& title, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load_store();
    // A change to the store made by another program (app_store_sync.cpp).
    void on_store_changed();
    // Takes over a list merged with the store's newer version, and refreshes what shows it.
    void adopt_merged_profiles(ProfileMerge merged);
    // Notes about the store as last read (start, or another program's change): printed, and said
    // in the status bar from then on.
    void set_store_notes(const std::vector<std::string>& notes);
    void read_hosts_file();
    void set_status(const QString& text);
    QString sync_success_text() const;
    // What a text kept until a helper answers says: waiting while one starts, else why none came.
    QString waiting_text(const QString& probe_failure) const;
    void on_helper_report(const HelperLink::Report& report);
    // The window's parts, each wired with the calls it needs (app_parts.cpp).
    void build_remote_profiles();
    void build_actions();
    void build_navigation();
    // The row the row commands act on: the one with the keyboard focus, else the profile being edited.
    ProfileItem* row_for_commands() const;
    void build_sidebar();
    void build_editor_pane();
    void set_list_tab_order();
    void refocus_list(const std::string& profile_id, std::size_t old_index);

    QWidget& root_;
    AppConfig config_;
    Dialogs& dialogs_;
    std::unique_ptr<writer::HelperLauncher> server_process_;
    HelperLink helper_;
    StoreSync store_sync_;
    HistoryKeeper history_;
    AppState state_;

    bool ignore_modifications_ = false;
    // The editor was not refreshed while the window was hidden (see refresh_editor).
    bool editor_behind_ = false;
    bool initialized_ = false;
    bool closed_ = false;
    QTimer save_job_;
    QTimer probe_timer_;

    // The last failure to write the store, kept until a write succeeds, so that a later
    // "Saved and DNS flushed" text does not hide it.
    std::optional<QString> store_error_;
    // What the status bar must still say about the store as it was found at start.
    QString store_notice_;
    std::optional<std::string> reported_kept_aside_;
    // What the last merge with another program's change kept aside; said until the next edit.
    QString merge_notice_;
    // What the last refresh of a remote profile changed; said with the outcome of its sync, until the next edit.
    QString refresh_notice_;

    QSplitter* paned_ = nullptr;
    QFrame* sidebar_frame_ = nullptr;
    HoverLabel* sys_hosts_lbl_ = nullptr;
    ScrollableFrame* profile_list_container_ = nullptr;
    QPushButton* new_profile_button_ = nullptr;
    QFrame* editor_frame_ = nullptr;
    QLabel* editor_header_ = nullptr;
    HostsEditor* text_ = nullptr;
    ElidedLabel* status_ = nullptr;
    StatusAnnouncement* status_announcement_ = nullptr;
    std::vector<QPointer<ProfileItem>> rows_;
    ListNavigation* navigation_ = nullptr;
    WindowActions* actions_ = nullptr;
    EditorTools* tools_ = nullptr;
    HelperStarter* helper_starter_ = nullptr;
    QPointer<HistoryView> history_view_;
    RemoteProfiles* remote_ = nullptr;
};

}  // namespace corvane::ui
