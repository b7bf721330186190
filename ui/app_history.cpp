// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The hosts file's history in the window: the History view and Restore.
#include "ui/app.h"

#include "commands/profile_actions.h"
#include "commands/qt_text.h"
#include "core/history/history_restore.h"
#include "ui/dialogs.h"
#include "ui/history_view.h"

#include <QDateTime>
#include <QStringList>

namespace corvane::ui {

namespace {

QString names_text(const std::vector<std::string>& names)
{
    QStringList shown;
    for (const std::string& name : names)
        shown << to_qstring(name);
    return shown.join(QStringLiteral(", "));
}

QString restore_question(const history::HistoryEntry& entry, const history::RestorePlan& plan)
{
    const QString title =
        entry.original ? to_qstring(history::ORIGINAL_CAUSE) : QStringLiteral("version %1").arg(entry.number);
    QString question =
        QStringLiteral("Restore %1 (%2, %3)?\n\n")
            .arg(title, QDateTime::fromSecsSinceEpoch(entry.time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                 to_qstring(entry.cause));
    if (entry.original) {
        question += QStringLiteral("/etc/hosts gets back its bytes as Corvane found them, and every profile is "
                                   "switched off.");
    } else {
        question += QStringLiteral("Its own lines become your Local Hosts lines. ");
        question +=
            plan.enabled_names.empty()
                ? QStringLiteral("Every profile is switched off.")
                : QStringLiteral("Switched on: %1; every other profile off.").arg(names_text(plan.enabled_names));
        if (!plan.missing.empty())
            question += QStringLiteral("\n\nNo profile is named %1 any more; it is not recreated.")
                            .arg(names_text(plan.missing));
    }
    question += QStringLiteral("\n\nThe restore is kept as a new version, so it can be undone from here.");
    return question;
}

}  // namespace

void App::open_history()
{
    if (closed_)
        return;
    if (!history_view_)
        history_view_ = new HistoryView(*this, &root_);
    history_view_->reload();
    history_view_->show();
    history_view_->raise();
    history_view_->activateWindow();
}

bool App::restore_version(const history::HistoryEntry& entry)
{
    // A damaged or unreadable version is told and nothing changes; nothing read from the history
    // ever ends the window.
    std::string text;
    Status read = Status{};
    try {
        read = history_.store().read_text(entry.number, text);
    } catch (const std::exception& error) {
        read = failure(error.what());
    }
    if (!read) {
        dialogs_.show_warning(QStringLiteral("Restore"),
                              QStringLiteral("This version cannot be read, and nothing was changed: ") +
                                  to_qstring(read.error()));
        return false;
    }
    save_current_to_memory();
    if (!dialogs_.ask_yes_no(QStringLiteral("Restore Version"),
                             restore_question(entry, history::plan_restore(text, entry.original, state_.profiles))))
        return false;

    // Timers ran while the question was open: the list may have taken in another program's change.
    save_current_to_memory();
    commands::RestoreOutcome restored = commands::restore_version(state_, entry, text);
    // A scheduled save would compose the text again, over a restored original's own bytes.
    save_job_.stop();
    save_data();
    sync_text(history::PackedText::pack(restored.text), std::move(restored.action.cause));
    refresh_sidebar();
    refresh_editor();
    if (!restored.missing.empty())
        merge_notice_ = QStringLiteral("not recreated by the restore: ") + names_text(restored.missing);
    return true;
}

}  // namespace corvane::ui
