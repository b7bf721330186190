// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Following the profile store when other programs write it while the window is open.
#include "ui/app.h"

#include "commands/qt_text.h"
#include "ui/hosts_editor.h"
#include "ui/remote_profiles.h"

#include <QApplication>
#include <QLabel>
#include <QTextDocument>

#include <iostream>
#include <utility>

namespace corvane::ui {

namespace {

// What the editor shows of the current item, as far as the store decides it. A profile's name and
// text are looked at where they are, in the list they came from, which must outlive this: a copy
// would cost a long profile's size twice over.
struct ShownItem {
    std::optional<std::string> id;
    std::string_view name;
    std::string_view profile_text;
    std::string composed;  // Local Hosts: the text it shows, which no list holds as it is

    std::string_view text() const { return id ? profile_text : std::string_view(composed); }
};

ShownItem shown_item(const AppState& state)
{
    ShownItem shown{state.current_profile_id, {}, {}, {}};
    if (!shown.id) {
        shown.composed = state.compose();
    } else if (const Profile* profile = state.find_profile(*shown.id)) {
        shown.name = display_name(*profile);
        shown.profile_text = profile_content(*profile);
    }
    return shown;
}

QString kept_copies_notice(const std::vector<ProfileMerge::KeptCopy>& copies)
{
    QStringList parts;
    for (const ProfileMerge::KeptCopy& copy : copies)
        parts << QStringLiteral("\"%1\" was changed here and by another program: the other version is kept as \"%2\"")
                     .arg(to_qstring(copy.name), to_qstring(copy.copy_name));
    return parts.join(QStringLiteral("; "));
}

}  // namespace

void App::set_store_notes(const std::vector<std::string>& notes)
{
    if (notes.empty())
        return;
    store_notice_.clear();
    for (const std::string& note : notes) {
        std::cout << note << std::endl;
        if (!store_notice_.isEmpty())
            store_notice_ += QLatin1Char(' ');
        store_notice_ += to_qstring(note);
    }
}

void App::on_store_changed()
{
    if (closed_ || !initialized_)
        return;
    // A command waiting for an answer holds a row's place in the list; the list must not move under it.
    if (QApplication::activeModalWidget() != nullptr) {
        store_sync_.check_again_later();
        return;
    }
    const bool unsaved = text_->document()->isModified() || save_job_.isActive() || store_error_.has_value();
    // The editor's pending text takes part in the merge; the editor stays modified, so it is saved too.
    save_current_to_memory();
    StoreSync::OutsideChange change = store_sync_.take_outside_change(state_.profiles);
    set_store_notes(change.notes);
    if (!change.merged) {
        if (!change.notes.empty())
            set_status(QStringLiteral("The profile store was changed by another program"));
        return;
    }
    adopt_merged_profiles(std::move(*change.merged));
    set_status(unsaved
                   ? QStringLiteral("The profile store was changed by another program; merged with your unsaved edits")
                   : QStringLiteral("The profile store was changed by another program; reloaded"));
}

void App::adopt_merged_profiles(ProfileMerge merged)
{
    std::optional<ShownItem> before = shown_item(state_);
    // Moving the list keeps its profiles where they are, so `before` still sees them.
    ProfileList before_profiles = std::exchange(state_.profiles, std::move(merged.profiles));
    if (state_.current_profile_id && state_.find_profile(*state_.current_profile_id) == nullptr)
        state_.current_profile_id.reset();  // removed elsewhere, and never touched here
    if (!merged.kept_copies.empty())
        merge_notice_ = kept_copies_notice(merged.kept_copies);

    // Rows hold their profile's place in the list, which the merge may have moved.
    refresh_sidebar();
    std::optional<ShownItem> after = shown_item(state_);
    const bool text_changed = after->id != before->id || after->text() != before->text();
    const bool name_changed = after->name != before->name;
    const std::string_view name = after->name;  // in the new list, which stays
    // The compared texts go before the editor takes in the new one.
    before.reset();
    after.reset();
    before_profiles = ProfileList();
    if (text_changed) {
        refresh_editor();
    } else if (name_changed) {
        // Only the header: reloading the text would move the insertion cursor of someone typing.
        editor_header_->setText(QStringLiteral("正在编辑: 📄 ") + to_qstring(name));
    }
    remote_->profiles_changed();
    emit profiles_changed();
}

}  // namespace corvane::ui
