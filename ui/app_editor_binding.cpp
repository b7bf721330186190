// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the editor shows, and how edits get back into the app state and out to the store and helper.
#include "ui/app.h"

#include "commands/qt_text.h"
#include "core/hosts/hosts_document.h"
#include "core/platform/free_memory_release.h"
#include "core/remote/remote_profile.h"
#include "ui/hosts_editor.h"
#include "ui/profile_item.h"
#include "ui/remote_profiles.h"
#include "ui/scrollable_frame.h"

#include <QLabel>
#include <QTextDocument>

#include <utility>

namespace corvane::ui {

namespace {

QString profile_header(const Profile& profile)
{
    return QStringLiteral("正在编辑: 📄 ") + to_qstring(display_name(profile));
}

bool lacks_text_content(const Profile& profile)
{
    const auto content = profile.find("content");
    return content == profile.end() || !content->is_string();
}

}  // namespace

void App::select_profile(std::optional<std::string> profile_id)
{
    save_current_to_memory();
    state_.current_profile_id = std::move(profile_id);
    refresh_sidebar();
    refresh_editor();
}

void App::edit_new_profile(std::string profile_id)
{
    select_profile(std::move(profile_id));
    // A prompt that closes hands the keyboard back to the widget that had it before (Local Hosts or
    // a row, where the next keys would switch the view); the window's focus child is the editor now.
    // The load left the insertion cursor after the text.
    text_->setFocus(Qt::OtherFocusReason);
    for (const QPointer<ProfileItem>& row : rows_) {
        if (row && is_current(row->profile_id()))
            profile_list_container_->ensureWidgetVisible(row, 0, 0);
    }
}

void App::render_local_hosts()
{
    editor_header_->setText(QStringLiteral("正在编辑: 🖥️ Local Hosts (包含注入的配置)"));
    // Handed over as UTF-8: the editor converts it a slice at a time as the slices go in.
    text_->setAccessibleName(QStringLiteral("Hosts text of Local Hosts"));
    // Lines of the block are written from the profiles alone; edits there would be dropped.
    text_->set_block_locked(true);
    text_->load_utf8(state_.compose());
}

void App::refresh_editor()
{
    // A hidden window (in the tray) would lay out up to the whole hosts text for no one after every
    // switch: it catches up when it is shown.
    if (initialized_ && !root_.isVisible()) {
        editor_behind_ = true;
        return;
    }
    editor_behind_ = false;
    ignore_modifications_ = true;
    if (!state_.current_profile_id) {
        render_local_hosts();
    } else if (const Profile* profile = state_.find_profile(*state_.current_profile_id)) {
        // Also after a rename of the current profile: the header names what is being edited now.
        editor_header_->setText(profile_header(*profile));
        text_->setAccessibleName(QStringLiteral("Hosts text of ") + to_qstring(display_name(*profile)));
        text_->set_block_locked(false);
        text_->load_utf8(profile_content(*profile));
    } else {
        text_->set_block_locked(false);
        text_->load_utf8({});
    }
    text_->document()->setModified(false);
    ignore_modifications_ = false;
    remote_->show_current();
}

void App::save_current_to_memory()
{
    if (!initialized_ || ignore_modifications_)
        return;
    // An unmodified area holds what it was loaded or last saved with, which the app state already
    // has; copying a large text back on every switch would only cost time. A record without a
    // text "content" is shown as empty, and still gets the "" that the copy would have given it.
    if (!text_->document()->isModified()) {
        if (state_.current_profile_id) {
            Profile* profile = state_.find_profile(*state_.current_profile_id);
            if (profile != nullptr && lacks_text_content(*profile))
                set_profile_content(*profile, std::string());
        }
        return;
    }
    if (!state_.current_profile_id) {
        state_.base_system_hosts = base_from_editor_text(text_->whole_text_utf8());
        return;
    }
    // A remote profile's text is its last good download, whatever its read-only view was made to hold.
    if (Profile* profile = state_.find_profile(*state_.current_profile_id);
        profile != nullptr && !is_remote(*profile)) {
        // The old text goes first, so that a long profile's old and new texts are never held at once
        // (one text's size less at the autosave's peak).
        set_profile_content(*profile, std::string());
        set_profile_content(*profile, text_->whole_text_utf8());
    }
}

void App::on_text_modified(bool modified)
{
    // The later slices of a long load are the program's changes, like the load's first lines.
    if (ignore_modifications_ || text_->appending() || !modified)
        return;
    set_status(QStringLiteral("Editing..."));
    save_job_.start();
}

void App::trigger_save()
{
    save_current_to_memory();
    save_data();
    const Profile* current = state_.current_profile_id ? state_.find_profile(*state_.current_profile_id) : nullptr;
    compile_and_sync("Typing in " + std::string(current != nullptr ? display_name(*current) : "Local Hosts"));
    text_->document()->setModified(false);
    // The buffers a save of a long text goes through (the store's JSON pieces, the packer's) are gone now.
    platform::release_free_memory();
}

}  // namespace corvane::ui
