// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "ui/app.h"
#include "ui/dialogs.h"
#include "writer/client/helper_launcher.h"

#include <QByteArray>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QCheckBox;
class QLabel;
class QPlainTextEdit;

namespace corvane::ui {
class ProfileItem;
}

namespace corvane::ui::test {

// Answers the App's questions from a script; anything asked beyond the script is recorded as a failure.
class ScriptedDialogs final : public Dialogs {
public:
    struct Question {
        QString title;
        QString message;
        QString initial;
    };

    void answer_yes_no(bool answer) { answers_.emplace_back(answer); }
    void answer_text(std::optional<QString> answer) { answers_.emplace_back(std::move(answer)); }
    void answer_remote_profile(std::optional<RemoteProfileRequest> answer) { answers_.emplace_back(std::move(answer)); }

    bool ask_yes_no(const QString& title, const QString& message) override;
    std::optional<QString> ask_text(const QString& title, const QString& prompt, const QString& initial) override;
    // Needs no answer: recorded in `asked` and in `warnings`.
    void show_warning(const QString& title, const QString& message) override;
    // Recorded in `asked` (title "New Remote Profile") and its initial entries in `remote_initial`.
    std::optional<RemoteProfileRequest> ask_remote_profile(const RemoteProfileRequest& initial) override;
    // Answered as a prompt (answer_text; an empty text is No Group), recorded in `asked` with the title
    // "Group", the profile's name as message and the current group as initial, and the offered groups
    // in `offered_groups`.
    std::optional<QString> ask_group(const QString& profile_name, const QString& current,
                                     const QStringList& groups) override;

    std::vector<Question> asked;
    std::vector<Question> warnings;
    std::vector<RemoteProfileRequest> remote_initial;
    QStringList offered_groups;
    QStringList unexpected;
    bool script_used_up() const { return answers_.empty(); }

private:
    std::deque<std::variant<bool, std::optional<QString>, std::optional<RemoteProfileRequest>>> answers_;
};

// What the fake launcher answers: the result of every launch, and the end of its child once the test
// sets one (handed out by the next poll, once).
struct LauncherScript {
    writer::LaunchResult result = writer::LaunchResult::started(writer::LaunchRoute::pkexec);
    std::optional<writer::LauncherExit> exit;
    int polls_after_exit = 0;  // polls that came after the end was handed out
};

class RecordingLauncher final : public writer::HelperLauncher {
public:
    RecordingLauncher(int& launches, LauncherScript& script, std::string socket_path)
        : launches_(launches), script_(script), socket_path_(std::move(socket_path))
    {}
    writer::LaunchResult launch() override;
    std::optional<writer::LauncherExit> poll_exit() override;
    // Whether a file stood at the socket path when launch() ran.
    static inline bool socket_file_at_launch = false;

private:
    int& launches_;
    LauncherScript& script_;
    std::string socket_path_;
    bool running_ = false;
};

// Stands in for the root helper: speaks the helper's protocol, records every text and stop word sent
// to the socket, in arrival order, and answers each text with `answer` (written by default).
class FakeHelper final : public QObject {
    Q_OBJECT

public:
    explicit FakeHelper(QString socket_path);
    ~FakeHelper() override;
    bool listen();
    void stop_listening() { server_.close(); }
    // Every connection made before this call has been read and closed by both ends once it returns.
    void settle();
    // The texts and stop words, probes left out.
    QList<QByteArray> messages() const { return messages_; }
    int probes() const { return probes_; }
    // The answer line to later texts (with its line feed); empty: none, the connection stays open.
    void set_answer(QByteArray answer) { answer_ = std::move(answer); }

private:
    void on_new_connection();
    void on_ready_read(QLocalSocket* socket);
    void on_disconnected(QLocalSocket* socket);

    QString socket_path_;
    QLocalServer server_;
    QList<QByteArray> messages_;
    QHash<QLocalSocket*, QByteArray> received_;  // connections still sending
    QSet<QLocalSocket*> open_;                   // connections the window has not closed yet
    QByteArray answer_ = "written\n";
    int probes_ = 0;
    int settle_count_ = 0;
    bool settled_ = false;
};

// A temporary folder with the store, the hosts file and the socket, and an App built on them.
class AppFixture {
public:
    AppFixture();
    ~AppFixture();

    void write_store(const QByteArray& json) const;
    void write_hosts(const QByteArray& text) const;
    QByteArray store_bytes() const;
    bool store_exists() const;

    // Builds the App; with helper_running the fake helper listens first. A failed launch_result
    // makes the launcher fail to start with that reason.
    void start(bool helper_running = true, Status launch_result = Status{});
    void start(bool helper_running, writer::LaunchResult launch_result);
    // Gives the window's keyboard focus to the window (shortcuts need an active window).
    void activate() const;

    App& app() { return *app_; }
    QWidget& root() { return *root_; }
    QPlainTextEdit* text() const;
    QLabel* status() const;
    QLabel* header() const;
    ProfileItem* row(int index) const;
    int row_count() const;
    void click_label(int row_index) const;
    void click_check_box(int row_index) const;
    // Types at the end of the editor's text.
    void type(const QString& keys) const;
    // Types at the insertion cursor; line feeds are typed as Return.
    void type_here(const QString& keys) const;

    QTemporaryDir dir;
    QString store_path;
    QString hosts_path;
    QString socket_path;
    int save_delay_ms = 150;
    int probe_interval_ms = 30;
    int slow_after_ms = 1000;
    int answer_deadline_ms = 10'000;
    // Changes the App's surroundings further, just before the App is built.
    std::function<void(AppConfig&)> configure;
    // The window's own modal dialogs instead of the script, for what only a real dialog does (taking
    // the keyboard focus and handing it back).
    bool real_dialogs = false;
    int launches = 0;
    LauncherScript launcher;
    ScriptedDialogs dialogs;
    FakeHelper helper;

private:
    std::unique_ptr<QWidget> root_;
    std::unique_ptr<Dialogs> real_dialogs_;
    std::unique_ptr<App> app_;
};

// {"profiles": [...]} with records of id, name, content, checked.
QByteArray store_json(const std::vector<std::tuple<QString, QString, QString, bool>>& profiles);

}  // namespace corvane::ui::test
