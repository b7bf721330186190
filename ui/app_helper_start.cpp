// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Starting the helper: the launcher, what the status bar says meanwhile, and the way to try again.
#include "ui/app.h"

#include "commands/helper_starter.h"
#include "ui/window_actions.h"

namespace corvane::ui {

void App::start_root_server()
{
    if (closed_)
        return;
    if (helper_starter_ == nullptr) {
        helper_starter_ = new HelperStarter(
            *server_process_, config_.probe_interval, [this] { return bool(helper_.probe()); }, this);
        connect(helper_starter_, &HelperStarter::status_changed, this, &App::set_status);
        connect(helper_starter_, &HelperStarter::retry_available, actions_, &WindowActions::set_retry_available);
        connect(helper_starter_, &HelperStarter::helper_ended, this, [this](const QString& text, bool answered) {
            if (closed_)
                return;
            emit hosts_write_failed(text);
            if (answered)
                emit background_note(QStringLiteral("Corvane's background helper stopped"),
                                     QStringLiteral("/etc/hosts is not written any more (%1). Open Corvane and "
                                                    "choose Try Again to start the helper again.")
                                         .arg(text));
        });
        // With no helper, probing goes on, so that one started by hand is seen and the window is ready again.
        connect(helper_starter_, &HelperStarter::retry_available, this, [this](bool available) {
            if (available && !closed_ && !probe_timer_.isActive())
                probe_timer_.start();
        });
    }
    helper_starter_->start();
    check_server();
}

}  // namespace corvane::ui
