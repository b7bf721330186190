// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/app_tray.h"

#include "commands/profile_actions.h"
#include "commands/qt_text.h"
#include "core/remote/remote_profile.h"
#include "ui/app.h"
#include "ui/dialogs.h"
#include "ui/single_instance.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>

#include <iostream>
#include <utility>

namespace corvane::ui {

namespace {

// The values are positions in the vector options() returns, and set_option() gets such a position
// back, so a reordering here must be matched there.
enum Option : std::size_t { keep_in_tray, start_at_login };

}  // namespace

AppTray::AppTray(App& app, std::string preferences_path, std::string executable, QObject* parent)
    : TrayProfiles(parent),
      app_(app),
      preferences_path_(std::move(preferences_path)),
      executable_(std::move(executable))
{
    // Read before the Tray is made: it is handed this object, whose options() answers from
    // preferences_. A problem is only printed, and the preferences that came with it are used all
    // the same.
    commands::PreferencesRead read = commands::read_preferences(preferences_path_);
    if (!read.problem.empty())
        std::cout << read.problem << std::endl;
    preferences_ = std::move(read.preferences);
    tray_ = std::make_unique<tray::Tray>(*this);

    connect(&app_, &App::profiles_changed, this, &TrayProfiles::changed);
    connect(&app_, &App::background_note, this, &AppTray::note);
    // Once the hosts file is written, a later failed write must not be put down to an earlier
    // switch.
    connect(&app_, &App::hosts_written, this, [this] { pending_switch_.clear(); });
    connect(&app_, &App::hosts_write_failed, this, &AppTray::on_write_failed);
    // Before the App's own filter: a close that only hides the window must not reach its close path.
    app_.root().installEventFilter(this);
}

AppTray::~AppTray()
{
    // eventFilter() uses tray_, which is destroyed before the QObject base would drop the filter
    // by itself.
    app_.root().removeEventFilter(this);
}

// An entry's position is its profile's place in the list, the index switch_profile() takes.
std::vector<tray::TrayEntry> AppTray::entries() const
{
    std::vector<tray::TrayEntry> entries;
    const ProfileList& profiles = app_.state().profiles;
    entries.reserve(profiles.size());
    for (const Profile& profile : profiles)
        entries.push_back({to_qstring(display_name(profile)), to_qstring(profile_group(profile)),
                           profile_checked(profile), is_remote(profile)});
    return entries;
}

void AppTray::switch_profile(std::size_t index, bool on)
{
    AppState& state = app_.state();
    if (index >= state.profiles.size())
        return;
    // The question is asked in the window, where the user can see what it is about.
    if (on && !commands::switch_on_conflicts(state, index).empty())
        open_window();
    // Copied before the switch, which works on the same list.
    const QString name = to_qstring(display_name(state.profiles[index]));
    if (!app_.switch_profile(index, on))
        return;
    // The row's check box did not do this switch: the list shows it.
    app_.refresh_sidebar();
    // Set only after a switch that went through; a refused one leaves no name for
    // on_write_failed() to report.
    pending_switch_ = name;
}

std::vector<tray::TrayOption> AppTray::options() const
{
    return {{QStringLiteral("Keep Corvane in the tray when its window is closed"), preferences_.keep_in_tray},
            {QStringLiteral("Start Corvane when I log in"), preferences_.start_at_login}};
}

void AppTray::set_option(std::size_t index, bool on)
{
    // Any index other than keep_in_tray counts as start_at_login.
    Status status = index == keep_in_tray
                        ? commands::set_keep_in_tray(preferences_path_, preferences_, on)
                        : commands::set_start_at_login(preferences_path_, preferences_, on, executable_);
    if (!status)
        on_preference_failed(status.error());
    // Emitted after a failure too, so a listener can read options() again and show what
    // preferences_ really holds.
    emit changed();
}

void AppTray::switch_all_off()
{
    // Text still pending in the editor goes into the profiles first, so the save below includes it
    // and refresh_editor() does not load older text over it.
    app_.save_current_to_memory();
    commands::ActionOutcome outcome = commands::switch_all_off(app_.state());
    app_.save_data();
    app_.refresh_sidebar();
    // With no write to follow, a pending name would linger and be blamed for some later failure.
    if (outcome.reaches_hosts) {
        app_.compile_and_sync(std::move(outcome.cause));
        pending_switch_ = QStringLiteral("All profiles off");
    }
    app_.refresh_editor();
}

void AppTray::open_window()
{
    bring_to_front(app_.root());
}

// Calls on_close() directly, because a Close event would be caught by eventFilter() and only hide
// the window while keep_in_tray is set.
void AppTray::quit()
{
    // What closing the window did before the tray kept it: the last save, the helper's stop word.
    app_.on_close();
    QCoreApplication::quit();
}

bool AppTray::window_in_background() const
{
    // Qt counts a minimized window as visible, hence the separate test.
    const QWidget& root = app_.root();
    return !root.isVisible() || root.isMinimized() || !root.isActiveWindow();
}

bool AppTray::eventFilter(QObject* watched, QEvent* event)
{
    // Without a visible tray icon the close goes ahead, as a hidden window would have no icon to
    // be reopened from.
    if (watched == &app_.root() && event->type() == QEvent::Close && preferences_.keep_in_tray && tray_->visible()) {
        // The helper keeps serving; Quit in the tray's menu ends both.
        app_.flush_pending_save();
        // Ignoring the event tells Qt the close was refused; returning true keeps it from the
        // other filters and the window itself.
        event->ignore();
        app_.root().hide();
        return true;
    }
    return TrayProfiles::eventFilter(watched, event);
}

void AppTray::note(const QString& title, const QString& text)
{
    std::cout << qPrintable(title) << ": " << qPrintable(text) << std::endl;
    if (window_in_background())
        tray_->notify(title, text);
}

void AppTray::on_write_failed(const QString& why)
{
    // No pending name means the failed write did not come from a tray switch, so nothing is noted
    // here.
    if (pending_switch_.isEmpty())
        return;
    // Taking the name also empties it, so a second failure of the same switch is not noted again.
    const QString name = std::exchange(pending_switch_, QString());
    note(QStringLiteral("%1 could not be written to /etc/hosts").arg(name),
         QStringLiteral("%1. Open Corvane to see what happened and try again.").arg(why));
}

void AppTray::on_preference_failed(const std::string& why)
{
    note(QStringLiteral("The preference was not changed"), to_qstring(why));
    // note() reaches the desktop only with the window in the background; otherwise this dialog
    // tells the user.
    if (!window_in_background())
        app_.dialogs().show_warning(QStringLiteral("Preferences"), to_qstring(why));
}

}  // namespace corvane::ui
