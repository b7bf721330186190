// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Wiring the window's parts to the controller: each gets the few calls it needs.
#include "ui/app.h"

#include "ui/elided_label.h"
#include "ui/hosts_editor.h"
#include "ui/hover_label.h"
#include "ui/list_navigation.h"
#include "ui/profile_item.h"
#include "ui/remote_profiles.h"
#include "ui/scrollable_frame.h"
#include "ui/window_actions.h"

#include <QAction>
#include <QPushButton>

#include <utility>

namespace corvane::ui {

void App::build_remote_profiles()
{
    RemoteProfiles::Window window{
        root_,
        dialogs_,
        [this]() -> AppState& { return state_; },
        [this] { return closed_; },
        [this]() -> HostsEditor& { return *text_; },
        [this] { save_data(); },
        [this] { refresh_sidebar(); },
        [this] { refresh_editor(); },
        [this](std::optional<std::string> id) { select_profile(std::move(id)); },
        [this] {
            // Pending edits take part in the merge, as for any change from outside.
            save_current_to_memory();
            StoreSync::OutsideChange change = store_sync_.take_outside_change(state_.profiles);
            set_store_notes(change.notes);
            if (change.merged)
                adopt_merged_profiles(std::move(*change.merged));
        },
        [this](QString notice, std::string cause) {
            refresh_notice_ = std::move(notice);
            compile_and_sync(std::move(cause));
        },
        [this](const QString& text) {
            refresh_notice_.clear();
            if (store_error_)
                set_status(QStringLiteral("Error saving data: ") + *store_error_ + QStringLiteral("; ") + text);
            else
                set_status(text);
        },
        [this](const QString& title, const QString& text) { emit background_note(title, text); },
    };
    remote_ = new RemoteProfiles(std::move(window), config_.remote_fetcher ? config_.remote_fetcher() : nullptr,
                                 config_.wall_clock, this);
}

void App::build_actions()
{
    actions_ = new WindowActions(
        root_, *status_, [this] { return row_for_commands(); }, this);
    connect(actions_->new_profile(), &QAction::triggered, this, &App::create_profile);
    // Only the pending save: with nothing pending, writing the store again could put back an older
    // copy over changes made by another program.
    connect(actions_->save_now(), &QAction::triggered, this, &App::flush_pending_save);
    connect(actions_->history(), &QAction::triggered, this, &App::open_history);
    connect(actions_->try_again(), &QAction::triggered, this, &App::start_root_server);
}

void App::build_navigation()
{
    navigation_ = new ListNavigation({*sys_hosts_lbl_, rows_, *profile_list_container_, *new_profile_button_, *text_,
                                      [this](std::string_view id) { return is_current(id); },
                                      [this](std::optional<std::string> id) { select_profile(std::move(id)); }},
                                     this);
    sys_hosts_lbl_->installEventFilter(navigation_);
    text_->installEventFilter(navigation_);
}

}  // namespace corvane::ui
