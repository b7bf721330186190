// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The row menu's Group…: puts a profile in an environment, or takes it out.
#include "commands/group_name.h"
#include "commands/profile_actions.h"
#include "commands/qt_text.h"
#include "core/text/text.h"
#include "ui/app.h"
#include "ui/dialogs.h"
#include "ui/profile_item.h"

#include <optional>
#include <string>

namespace corvane::ui {

namespace {

// "the group name is empty" as a sentence of its own, and what the refusal left.
QString refusal_message(const std::string& error)
{
    QString message = to_qstring(error);
    if (!message.isEmpty())
        message[0] = message[0].toUpper();
    return message + QStringLiteral(".\nNothing was changed.");
}

}  // namespace

void ProfileItem::group_profile()
{
    app_.save_current_to_memory();
    AppState& state = app_.state();
    const std::string current(profile_group(state.profiles[profile_index_]));
    QStringList groups;
    for (const std::string& group : commands::group_names(state))
        groups << to_qstring(group);
    const std::optional<QString> answer =
        app_.dialogs().ask_group(to_qstring(display_name(state.profiles[profile_index_])), to_qstring(current), groups);
    if (!answer)
        return;
    const std::string typed = answer->toStdString();
    // A field left blank is No Group.
    const bool none = trim(typed).empty();
    if (none) {
        if (current.empty())
            return;
        commands::clear_group(state, profile_index_);
    } else {
        const Result<std::string> name = commands::checked_group_name(typed);
        if (!name) {
            app_.dialogs().show_warning(to_qstring(commands::REFUSED_GROUP_NAME_TITLE), refusal_message(name.error()));
            return;
        }
        if (*name == current)
            return;
        commands::set_group(state, profile_index_, *name);
    }
    // Nothing is switched, so the hosts file stays as it is: the store and the rows change.
    app_.save_data();
    app_.refresh_sidebar();  // this row is released once the handler has returned
}

}  // namespace corvane::ui
