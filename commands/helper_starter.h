// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "writer/client/helper_launcher.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

namespace corvane::ui {

// Starts the helper through the launcher and follows the launcher child until it ends: says what is
// happening, turns the way it ended into plain words, and tells when starting again makes sense. The
// child is reaped as soon as it has ended. A helper may also be started by hand (as the README shows);
// once any trusted helper answers, starting again no longer helps, whatever the launcher did.
class HelperStarter final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* WAITING_FOR_PASSWORD_TEXT =
        "Starting the background helper: waiting for the administrator password…";
    static constexpr const char* STARTING_TEXT = "Starting the background helper…";
    static constexpr const char* NEEDS_INSTALLED_TEXT =
        "Writing /etc/hosts needs an installed Corvane: build and install the package (bash scripts/package.sh), "
        "then start corvane from the menu";
    static constexpr const char* CANNOT_START_PREFIX = "Could not start the background helper: ";

    // helper_answers: whether a trusted helper answers on the socket now (a probe that never waits).
    HelperStarter(writer::HelperLauncher& launcher, std::chrono::milliseconds poll_interval,
                  std::function<bool()> helper_answers, QObject* parent = nullptr);

    void start();
    // The window is closing: the launcher is no longer followed.
    void stop_watching();
    // A trusted helper answered, whoever started it: no failure to tell, nothing to try again.
    void helper_answered();
    // A text found no helper to take it: starting one may help, unless one is starting already or
    // starting cannot work here.
    void helper_missing();
    bool can_retry() const { return can_retry_; }
    // Whether a launcher child runs (the administrator prompt may be open).
    bool starting() const { return poll_timer_.isActive(); }
    // Why the last start did not give a helper, in the status bar's words; empty while one may come.
    const QString& failure() const { return failure_; }

signals:
    void status_changed(const QString& text);
    void retry_available(bool available);
    // The helper this starter launched ended, and no other answers: `answered` when it had served
    // (it ended unexpectedly), else its start failed.
    void helper_ended(const QString& text, bool answered);

private:
    void poll();
    void set_can_retry(bool available);
    void report_failure(const QString& text);

    writer::HelperLauncher& launcher_;
    std::function<bool()> helper_answers_;
    QTimer poll_timer_;
    bool can_retry_ = false;
    bool launch_can_work_ = true;
    bool answered_ = false;
    QString failure_;
};

}  // namespace corvane::ui
