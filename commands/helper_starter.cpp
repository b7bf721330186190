// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "commands/helper_starter.h"

#include "commands/qt_text.h"

#include <iostream>
#include <utility>

namespace corvane::ui {

// Launches the helper, then checks on a timer whether the launcher child has ended. start() runs
// the timer only after a successful launch; poll() stops it at the child's exit, then either
// accepts another helper that answers or reports the failure and offers a retry. The running timer
// is also the record that a start is under way, which helper_missing() checks before it offers
// one. The launcher is held by reference and must outlive this object.
HelperStarter::HelperStarter(writer::HelperLauncher& launcher, std::chrono::milliseconds poll_interval,
                             std::function<bool()> helper_answers, QObject* parent)
    : QObject(parent), launcher_(launcher), helper_answers_(std::move(helper_answers))
{
    poll_timer_.setInterval(poll_interval);
    connect(&poll_timer_, &QTimer::timeout, this, &HelperStarter::poll);
}

void HelperStarter::start()
{
    set_can_retry(false);
    failure_.clear();
    const writer::LaunchResult launched = launcher_.launch();
    // Remembered past this call, so that a later helper_missing() offers no retry where launching
    // cannot work.
    launch_can_work_ = launched.kind != writer::LaunchResult::Kind::needs_installed_helper;
    switch (launched.kind) {
    case writer::LaunchResult::Kind::started:
        emit status_changed(
            QString::fromUtf8(launched.asks_for_password() ? WAITING_FOR_PASSWORD_TEXT : STARTING_TEXT));
        poll_timer_.start();
        break;
    case writer::LaunchResult::Kind::needs_installed_helper:
        // Starting again cannot help: the executable stays where it is.
        report_failure(QString::fromUtf8(NEEDS_INSTALLED_TEXT));
        break;
    case writer::LaunchResult::Kind::failed:
        report_failure(QString::fromUtf8(CANNOT_START_PREFIX) + to_qstring(launched.reason));
        set_can_retry(true);
        break;
    }
}

void HelperStarter::stop_watching()
{
    poll_timer_.stop();
    set_can_retry(false);
}

void HelperStarter::helper_answered()
{
    failure_.clear();
    answered_ = true;
    set_can_retry(false);
}

void HelperStarter::helper_missing()
{
    if (!starting() && launch_can_work_)
        set_can_retry(true);
}

void HelperStarter::poll()
{
    const std::optional<writer::LauncherExit> ended = launcher_.poll_exit();
    if (!ended)
        return;
    // Stopped before anything is reported, because starting() reads this timer: a slot that asks
    // during the signals below already sees that no launch is running.
    poll_timer_.stop();
    const std::string text = writer::launcher_exit_text(*ended);
    // A prompt dismissed after a helper started by hand answered: that helper does the work.
    if (helper_answers_ && helper_answers_()) {
        std::cout << "The launcher ended while another background helper answers: " << text << std::endl;
        helper_answered();
        return;
    }
    report_failure(to_qstring(text));
    set_can_retry(true);
    // The exchange reads the flag and clears it in one step, so an answer counts towards one ended
    // helper and is not carried over to the next launch.
    emit helper_ended(to_qstring(text), std::exchange(answered_, false));
}

void HelperStarter::report_failure(const QString& text)
{
    failure_ = text;
    emit status_changed(text);
}

void HelperStarter::set_can_retry(bool available)
{
    if (can_retry_ == available)
        return;
    can_retry_ = available;
    emit retry_available(available);
}

}  // namespace corvane::ui
