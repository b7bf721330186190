#pragma once

#include "helper_launcher.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

namespace corvane::ui {

// Starts the helper through the launcher and follows the launcher child until it ends: says what is
// happening, turns the way it ended into plain words, and tells when starting again makes sense. The
// child is reaped as soon as it has ended.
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

    HelperStarter(writer::HelperLauncher& launcher, std::chrono::milliseconds poll_interval,
                  QObject* parent = nullptr);

    void start();
    // The window is closing: the launcher is no longer followed.
    void stop_watching();
    bool can_retry() const { return can_retry_; }
    // Why the last start did not give a helper, in the status bar's words; empty while one may come.
    const QString& failure() const { return failure_; }

signals:
    void status_changed(const QString& text);
    void retry_available(bool available);

private:
    void poll();
    void set_can_retry(bool available);
    void report_failure(const QString& text);

    writer::HelperLauncher& launcher_;
    QTimer poll_timer_;
    bool can_retry_ = false;
    QString failure_;
};

}  // namespace corvane::ui
