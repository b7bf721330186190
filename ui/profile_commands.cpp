// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The profile commands: New Host Profile (App) and the row's check box and menu (ProfileItem).
#include "commands/profile_actions.h"
#include "commands/qt_text.h"
#include "core/store/profile_name_rules.h"
#include "core/text/text.h"
#include "ui/app.h"
#include "ui/dialogs.h"
#include "ui/profile_item.h"

#include <QCheckBox>

#include <optional>
#include <string>

namespace corvane::ui {

namespace {

// The answer trimmed, or nothing when the prompt was cancelled or answered with blanks only.
std::optional<std::string> trimmed_name(const std::optional<QString>& answer)
{
    if (!answer)
        return std::nullopt;
    const std::string text = answer->toStdString();
    const std::string_view name = trim(text);
    if (name.empty())
        return std::nullopt;
    return std::string(name);
}

// A typed name with a line break or another control character is refused with a message; the
// command then changes nothing.
bool accepted(Dialogs& dialogs, const std::string& name)
{
    if (is_acceptable_profile_name(name))
        return true;
    dialogs.show_warning(to_qstring(UNACCEPTABLE_NAME_TITLE), to_qstring(UNACCEPTABLE_NAME_MESSAGE));
    return false;
}

}  // namespace

void App::create_profile()
{
    const std::optional<std::string> name = trimmed_name(
        dialogs_.ask_text(QStringLiteral("New Host Profile"), QStringLiteral("Enter new profile name:"), QString()));
    if (!name || !accepted(dialogs_, *name))
        return;
    commands::ActionOutcome created = commands::create_profile(state_, *name);
    save_data();
    refresh_sidebar();
    edit_new_profile(std::move(created.added_id));
}

bool App::switch_profile(std::size_t index, bool on)
{
    save_current_to_memory();
    // Rows other than the one switched change too when its group's profile goes off.
    const bool others_change = on && !commands::group_peers_on(state_, index).empty();
    commands::ActionOutcome outcome;
    if (on) {
        const EnableConflicts conflicts = commands::switch_on_conflicts(state_, index);
        if (!conflicts.empty()) {
            const QString report = to_qstring(conflict_report(conflicts, state_.profiles));
            if (!dialogs_.ask_conflict(QStringLiteral("冲突检测"), report))
                return false;
        }
        outcome = commands::switch_on(state_, index, conflicts);
    } else {
        outcome = commands::switch_off(state_, index);
    }

    save_data();
    if (others_change)
        refresh_sidebar();
    compile_and_sync(std::move(outcome.cause));
    refresh_editor();
    return true;
}

void ProfileItem::on_check()
{
    const bool enabling = cb_->isChecked();
    if (!app_.switch_profile(profile_index_, enabling))
        cb_->setChecked(!enabling);
}

void ProfileItem::rename_profile()
{
    app_.save_current_to_memory();
    AppState& state = app_.state();
    const std::string old_name(profile_name(state.profiles[profile_index_]));
    const std::optional<std::string> new_name = trimmed_name(app_.dialogs().ask_text(
        QStringLiteral("Rename"), QStringLiteral("Enter new profile name:"), to_qstring(old_name)));
    if (!new_name || *new_name == old_name || !accepted(app_.dialogs(), *new_name))
        return;

    commands::ActionOutcome renamed = commands::rename_profile(state, profile_index_, *new_name);

    app_.save_data();
    app_.refresh_sidebar();  // this row is released once the handler has returned
    app_.compile_and_sync(std::move(renamed.cause));
    app_.refresh_editor();
}

void ProfileItem::delete_profile()
{
    app_.save_current_to_memory();
    AppState& state = app_.state();
    const std::string name(profile_name(state.profiles[profile_index_]));
    const QString shown_name = to_qstring(name);
    const QString question =
        QStringLiteral("Are you sure you want to delete profile [%1]?\nThis cannot be undone!").arg(shown_name);
    if (!app_.dialogs().ask_yes_no(QStringLiteral("Confirm Delete"), question))
        return;

    bool remove_lines = false;
    if (profile_checked(state.profiles[profile_index_])) {
        remove_lines = app_.dialogs().ask_yes_no(
            QStringLiteral("Remove from System Hosts?"),
            QStringLiteral("The profile [%1] is currently enabled.\n"
                           "Do you want to remove its entries from the system Hosts file as well?\n\n"
                           "(Select 'No' to keep the rules permanently in System Hosts)")
                .arg(shown_name));
    }

    const bool was_current = app_.is_current(profile_id_);
    commands::ActionOutcome deleted = commands::delete_profile(state, profile_index_, !remove_lines);
    app_.save_data();
    if (was_current) {
        app_.select_profile(std::nullopt);
    } else {
        app_.refresh_sidebar();
        app_.refresh_editor();
    }
    app_.compile_and_sync(std::move(deleted.cause));
}

void ProfileItem::copy_profile()
{
    // The copy is what the user sees, pending edits included; they are saved with it.
    app_.save_current_to_memory();
    AppState& state = app_.state();
    const std::string source_name(profile_name(state.profiles[profile_index_]));
    const std::optional<std::string> name = trimmed_name(
        app_.dialogs().ask_text(QStringLiteral("Duplicate"), QStringLiteral("Enter name for the duplicated profile:"),
                                to_qstring(source_name) + QStringLiteral(" (Copy)")));
    if (!name || !accepted(app_.dialogs(), *name))
        return;
    // The source as the app state holds it now: a save may have run while the prompt was open.
    commands::ActionOutcome copied = commands::duplicate_profile(state, profile_index_, *name);
    app_.save_data();
    app_.edit_new_profile(
        std::move(copied.added_id));  // rebuilds the list; this row is released once the handler has returned
}

}  // namespace corvane::ui
