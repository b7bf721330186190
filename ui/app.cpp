// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/app.h"

#include "commands/helper_starter.h"
#include "commands/qt_text.h"
#include "core/hosts/hosts_document.h"
#include "ui/dialogs.h"
#include "ui/elided_label.h"
#include "ui/hosts_editor.h"
#include "ui/remote_profiles.h"
#include "ui/status_announcement.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTextDocument>
#include <QTime>

#include <iostream>
#include <utility>

namespace corvane::ui {

// Runs the editor window: loads the profiles and the hosts file into the app state, saves edits
// after a delay and hands the resulting text to the background helper. An edit arms save_job_,
// whose timeout stores the profiles and then queues the hosts text; the outcome comes back through
// on_helper_report, which sets the status line and emits the signals. Profile store and hosts file
// fail separately, so store_error_ is carried into later outcome texts. A null helper_starter_
// means no start was attempted yet, and closed_ stops probing and starting for good.
App::App(QWidget& root, AppConfig config, Dialogs& dialogs, std::unique_ptr<writer::HelperLauncher> launcher,
         QObject* parent)
    : QObject(parent),
      root_(root),
      config_(std::move(config)),
      dialogs_(dialogs),
      server_process_(std::move(launcher)),
      helper_(writer::HelperClient(config_.socket_path, config_.trusted_helper_uid), config_.answer_deadline,
              config_.slow_after, [this](const HelperLink::Report& report) { on_helper_report(report); }),
      store_sync_(config_.store_path, config_.data_folder_fd, config_.store_settle_delay),
      history_(config_.store_path, config_.hosts_path)
{
    root_.setWindowTitle(QStringLiteral("Corvane"));
    root_.resize(900, 600);

    helper_.client().clear_stale_socket();

    state_ = AppState{};
    ignore_modifications_ = false;
    // While this is false, save_current_to_memory copies nothing back and refresh_editor loads
    // even into a hidden window.
    initialized_ = false;

    load_store();
    read_hosts_file();
    setup_ui();

    save_job_.setSingleShot(true);
    save_job_.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire up to 5 % early
    save_job_.setInterval(config_.save_delay);
    connect(&save_job_, &QTimer::timeout, this, [this] {
        // A command waiting on a dialog holds a row's place in the list, and a save may merge a change
        // made elsewhere into that list. The save waits until the dialog is answered.
        if (QApplication::activeModalWidget() != nullptr)
            save_job_.start();
        else
            trigger_save();
    });

    // The signal comes when the modified flag flips, not on each key. trigger_save clears the flag
    // so that the next edit is reported again.
    connect(text_->document(), &QTextDocument::modificationChanged, this, &App::on_text_modified);
    connect(&store_sync_, &StoreSync::changed_outside, this, &App::on_store_changed);

    // Single shot, because check_server arms it again after each failed probe; a successful one
    // simply does not.
    probe_timer_.setSingleShot(true);
    probe_timer_.setInterval(config_.probe_interval);
    connect(&probe_timer_, &QTimer::timeout, this, &App::check_server);
    // Needs the interval and connection above, since start_root_server probes at once through
    // check_server. When skipped, helper_starter_ stays null, and the first Show event or the
    // first sync starts the helper.
    if (config_.start_helper_at_once)
        start_root_server();
    remote_->start();

    root_.installEventFilter(this);
}

App::~App()
{
    // Taken off before the members are destroyed, so that no event of the root window reaches a
    // half-destroyed App.
    root_.removeEventFilter(this);
}

bool App::is_current(std::string_view profile_id) const
{
    // With no current profile the editor shows Local Hosts, so the answer is false for every id.
    return state_.current_profile_id.has_value() && *state_.current_profile_id == profile_id;
}

bool App::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &root_ && event->type() == QEvent::Close)
        on_close();
    // Started in the tray: the helper comes with the window.
    if (watched == &root_ && event->type() == QEvent::Show && helper_starter_ == nullptr)
        start_root_server();
    // refresh_editor put the load off while the window was hidden; it clears editor_behind_
    // itself, so a later Show does not load the text again.
    if (watched == &root_ && event->type() == QEvent::Show && editor_behind_)
        refresh_editor();
    return QObject::eventFilter(watched, event);
}

void App::load_store()
{
    StoreLoad loaded = store_sync_.load();
    state_.profiles = std::move(loaded.profiles);
    set_store_notes(loaded.notes);
}

void App::read_hosts_file()
{
    HostsRead read = parse_system_hosts(config_.hosts_path);
    state_.base_system_hosts = std::move(read.base);
    // When false, compile_and_sync refuses to write for as long as this state stands.
    state_.hosts_file_read = read.ok;
    state_.hosts_read_error = std::move(read.error);
}

void App::set_status(const QString& text)
{
    // This exact text marks a new edit: it drops the merge and refresh notices, keeps
    // store_notice_, and is shown without being announced.
    if (text == QLatin1String("Editing...")) {
        merge_notice_.clear();
        refresh_notice_.clear();
        status_->setText(text);
        return;
    }
    // Notices follow in a fixed order: "Saved" with refresh notice R and store notice S reads
    // "Saved — R — S".
    QString shown = text;
    for (const QString& notice : {refresh_notice_, merge_notice_, store_notice_}) {
        if (!notice.isEmpty())
            shown += QStringLiteral(" — ") + notice;
    }
    status_->setText(shown);
    status_announcement_->announce(shown);
}

bool App::save_data()
{
    StoreSync::SaveResult saved = store_sync_.save(state_.profiles);
    set_store_notes(saved.notes);
    // Taken over before the signal, so that listeners see the merged list, and before the status
    // check, so that a merge counts even if the write failed.
    if (saved.merged)
        adopt_merged_profiles(std::move(*saved.merged));
    emit profiles_changed();
    if (!saved.status) {
        std::cout << "Error saving data: " << saved.status.error() << std::endl;
        store_error_ = to_qstring(saved.status.error());
        set_status(QStringLiteral("Error saving data: ") + *store_error_);
        // trigger_save ignores this result and syncs anyway: the hosts file can be current while
        // the store is not.
        return false;
    }
    store_error_.reset();
    const std::optional<std::string>& kept_aside = store_sync_.store().kept_aside_path();
    // Each path is reported once; a save that finds the same path again says nothing.
    if (kept_aside && kept_aside != reported_kept_aside_) {
        reported_kept_aside_ = kept_aside;
        const std::string note = "The unreadable profile store was kept as " + *kept_aside;
        std::cout << note << std::endl;
        store_notice_ = to_qstring(note);
        // Set directly, because set_status would append store_notice_ to itself.
        status_->setText(store_notice_);
        status_announcement_->announce(store_notice_);
    }
    return true;
}

QString App::sync_success_text() const
{
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    // The hosts file was written but the profiles were not, so the error leads: "Error saving
    // data: disk full (hosts file synced at 14:03:27)".
    if (store_error_)
        return QStringLiteral("Error saving data: %1 (hosts file synced at %2)").arg(*store_error_, time);
    return QStringLiteral("Saved and DNS flushed at ") + time;
}

void App::check_server()
{
    if (closed_)
        return;
    if (helper_.probe()) {
        if (helper_starter_ != nullptr)
            helper_starter_->helper_answered();
        set_status(QString::fromLatin1(READY_TEXT));
        // A text kept until the helper answered goes out now, and its outcome follows the ready text.
        helper_.send_waiting();
        return;
    }
    // Restarting a timer that is already running keeps a single probe pending.
    probe_timer_.start();
}

void App::compile_and_sync(std::string cause)
{
    QString outcome;
    if (!state_.hosts_file_read) {
        // The base text holds only the error line; writing it would wipe the file's unread lines.
        outcome = QStringLiteral("Not writing %1: it could not be read at start (%2)")
                      .arg(to_qstring(config_.hosts_path), to_qstring(state_.hosts_read_error));
    } else {
        if (helper_starter_ == nullptr)
            start_root_server();
        // No status is set here; the helper link reports the outcome to on_helper_report.
        history_.sync().sync_later(state_, std::move(cause), helper_);
        return;
    }
    if (store_error_)
        outcome = QStringLiteral("Error saving data: ") + *store_error_ + QStringLiteral("; ") + outcome;
    set_status(outcome);
}

void App::sync_text(history::PackedText text, std::string cause)
{
    // Unlike compile_and_sync, this does not ask for hosts_file_read: the text is sent as given,
    // not composed from the base text.
    if (helper_starter_ == nullptr)
        start_root_server();
    history_.sync().send_later(std::move(text), std::move(cause), helper_);
}

QString App::waiting_text(const QString& probe_failure) const
{
    // The text goes out as soon as a helper answers; what the user needs first is whether one is coming.
    if (helper_starter_ != nullptr && helper_starter_->starting()) {
        QString text = QStringLiteral("Waiting for the background helper to start; the hosts file will be written "
                                      "once it answers");
        if (!probe_failure.isEmpty())
            text += QStringLiteral(" (") + probe_failure + QLatin1Char(')');
        return text;
    }
    // Nothing is starting: why no helper came says more than the last probe's socket error.
    QString text = QStringLiteral("Not written to /etc/hosts yet. ");
    // The starter can still be null here, as start_root_server creates none once the window has
    // closed.
    if (helper_starter_ != nullptr && !helper_starter_->failure().isEmpty())
        return text + helper_starter_->failure();
    text += QStringLiteral("The background helper is not running");
    if (!probe_failure.isEmpty())
        text += QStringLiteral(" (") + probe_failure + QLatin1Char(')');
    return text;
}

void App::on_helper_report(const HelperLink::Report& report)
{
    using Kind = HelperLink::Report::Kind;
    QString outcome;
    switch (report.kind) {
    case Kind::written: {
        if (helper_starter_ != nullptr)
            helper_starter_->helper_answered();
        // Recorded only on a written report, so refused or failed texts do not enter the history.
        // The record comes before last_error is read below, which then speaks of this version.
        history::PackedText::Reader sent(*report.text);
        history_.record(sent, report.cause);
        emit hosts_written();
        set_status(
            history_.last_error().isEmpty()
                ? sync_success_text()
                : sync_success_text() +
                      QStringLiteral(" (this version was not kept in the history: %1)").arg(history_.last_error()));
        return;
    }
    // An interim state, not an outcome: no signal goes out and the store error is not repeated.
    case Kind::slow:
        set_status(QStringLiteral("Saving... the background helper is busy or slow to answer"));
        return;
    case Kind::waiting_for_helper:
        outcome = waiting_text(report.description);
        break;
    case Kind::refused:
        outcome =
            QStringLiteral("Error saving: the hosts file was not written (") + report.description + QLatin1Char(')');
        break;
    case Kind::failed:
        outcome =
            QStringLiteral("Error saving: Background helper not running. (") + report.description + QLatin1Char(')');
        // The starter's status_changed is connected to set_status, so any text it emits during
        // this call is replaced by the outcome set at the end.
        if (helper_starter_ != nullptr)
            helper_starter_->helper_missing();
        break;
    }
    // A waiting text is still kept and may yet be written, so it does not count as a failure.
    if (report.kind != Kind::waiting_for_helper)
        emit hosts_write_failed(outcome);
    // Both failures are told, the store's first: "Error saving data: disk full; Error saving:
    // ...".
    if (store_error_)
        outcome = QStringLiteral("Error saving data: ") + *store_error_ + QStringLiteral("; ") + outcome;
    set_status(outcome);
}

void App::on_close()
{
    // Reached from the window's Close event and from Quit; only the first call does the work.
    if (closed_)
        return;
    // Set before the flush below, whose sync would otherwise start a helper for a window that is
    // going away.
    closed_ = true;
    probe_timer_.stop();
    if (helper_starter_ != nullptr)
        helper_starter_->stop_watching();
    // Edits younger than the save delay would otherwise be lost with the window.
    flush_pending_save();
    // Comes after the flush, so that the last text is queued before the helper is told to stop;
    // close_deadline, 3 seconds by default, limits the wait.
    helper_.finish_and_stop(config_.close_deadline);
}

void App::flush_pending_save()
{
    // An idle timer means no save is scheduled.
    if (!save_job_.isActive())
        return;
    // Stopped first so that the same edits are not saved a second time. Calling trigger_save
    // directly also skips the timer's wait for an open dialog.
    save_job_.stop();
    trigger_save();
}

}  // namespace corvane::ui
