// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/ui/ui_test_support.h"

#include "ui/profile_item.h"
#include "writer/protocol/protocol.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocalSocket>
#include <QPlainTextEdit>
#include <QTest>

#include <unistd.h>

namespace corvane::ui::test {

namespace {

// Marks the connections that settle() makes itself, so that on_disconnected counts them neither as
// messages nor as probes.
const QByteArray SETTLE_PREFIX = "__settle__";

}  // namespace

// Every question is recorded in asked, then takes the front of the answer queue if that holds the
// matching type. Otherwise the question goes into unexpected, the queue is left as it was and the
// reply is "no".
bool ScriptedDialogs::ask_yes_no(const QString& title, const QString& message)
{
    asked.push_back({title, message, {}});
    if (answers_.empty() || !std::holds_alternative<bool>(answers_.front())) {
        unexpected << QStringLiteral("yes/no: ") + title;
        return false;
    }
    const bool answer = std::get<bool>(answers_.front());
    answers_.pop_front();
    return answer;
}

// A scripted nullopt means the user cancelled, while an empty string is a real answer. A missing
// or mismatched answer also returns nullopt, so only unexpected tells it from a scripted cancel.
std::optional<QString> ScriptedDialogs::ask_text(const QString& title, const QString& prompt, const QString& initial)
{
    asked.push_back({title, prompt, initial});
    if (answers_.empty() || !std::holds_alternative<std::optional<QString>>(answers_.front())) {
        unexpected << QStringLiteral("prompt: ") + title;
        return std::nullopt;
    }
    // This refers into the front of the queue, so the text and the cancelled flag are both copied
    // out before pop_front destroys it.
    const std::optional<QString>& scripted = std::get<std::optional<QString>>(answers_.front());
    const QString answer = scripted.value_or(QString());
    const bool cancelled = !scripted.has_value();
    answers_.pop_front();
    if (cancelled)
        return std::nullopt;
    return answer;
}

// Follows the same queue rules as ask_text, and also keeps the values the form was to open with in
// remote_initial.
std::optional<RemoteProfileRequest> ScriptedDialogs::ask_remote_profile(const RemoteProfileRequest& initial)
{
    asked.push_back({QStringLiteral("New Remote Profile"), {}, {}});
    remote_initial.push_back(initial);
    if (answers_.empty() || !std::holds_alternative<std::optional<RemoteProfileRequest>>(answers_.front())) {
        unexpected << QStringLiteral("remote profile form");
        return std::nullopt;
    }
    const std::optional<RemoteProfileRequest>& scripted =
        std::get<std::optional<RemoteProfileRequest>>(answers_.front());
    const RemoteProfileRequest answer = scripted.value_or(RemoteProfileRequest{});
    const bool cancelled = !scripted.has_value();
    answers_.pop_front();
    if (cancelled)
        return std::nullopt;
    return answer;
}

// Takes its answer from the same queue as ask_text, so a test scripts it as a text. It is recorded
// under the title "Group" with the profile's name as the prompt.
std::optional<QString> ScriptedDialogs::ask_group(const QString& profile_name, const QString& current,
                                                  const QStringList& groups)
{
    offered_groups = groups;
    return ask_text(QStringLiteral("Group"), profile_name, current);
}

// Needs no scripted answer. It is recorded in asked too, which keeps its place among the
// questions.
void ScriptedDialogs::show_warning(const QString& title, const QString& message)
{
    asked.push_back({title, message, {}});
    warnings.push_back({title, message, {}});
}

writer::LaunchResult RecordingLauncher::launch()
{
    ++launches_;
    // Noted at the moment of the launch, since the socket file may come or go afterwards.
    socket_file_at_launch = QFileInfo::exists(QString::fromStdString(socket_path_));
    running_ = script_.result.kind == writer::LaunchResult::Kind::started;
    return script_.result;
}

// Hands out the scripted exit once per started launch, then counts as not running. Further polls
// return nothing, and they are counted while an exit is scripted, so a test can see whether
// polling went on.
std::optional<writer::LauncherExit> RecordingLauncher::poll_exit()
{
    if (!running_) {
        if (script_.exit)
            ++script_.polls_after_exit;
        return std::nullopt;
    }
    if (!script_.exit)
        return std::nullopt;
    running_ = false;
    return script_.exit;
}

FakeHelper::FakeHelper(QString socket_path) : socket_path_(std::move(socket_path))
{
    connect(&server_, &QLocalServer::newConnection, this, &FakeHelper::on_new_connection);
}

FakeHelper::~FakeHelper()
{
    // The server deletes its sockets after this object's records are gone; they must not report.
    for (QLocalSocket* socket : server_.findChildren<QLocalSocket*>())
        socket->disconnect(this);
}

bool FakeHelper::listen()
{
    // A socket file left at this path would make listen() fail.
    QLocalServer::removeServer(socket_path_);
    // The window connects only to a socket with the helper's mode.
    return server_.listen(socket_path_) && QFile::setPermissions(socket_path_, QFile::ReadOwner | QFile::WriteOwner);
}

void FakeHelper::on_new_connection()
{
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        received_.insert(socket, {});
        open_.insert(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { on_ready_read(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { on_disconnected(socket); });
        // Data or a close may have come before the signals were connected and would not be
        // signalled again, so both are handled here by hand.
        if (socket->bytesAvailable() > 0)
            on_ready_read(socket);
        if (socket->state() != QLocalSocket::ConnectedState)
            on_disconnected(socket);
    }
}

// Collects bytes until one whole frame is there, then records its text and answers. Bytes that
// never form a frame stay in received_ until on_disconnected sorts them.
void FakeHelper::on_ready_read(QLocalSocket* socket)
{
    // The entry is removed once a frame has been handled, so anything that comes later on the same
    // connection is ignored.
    if (!received_.contains(socket))
        return;
    QByteArray& bytes = received_[socket];
    bytes += socket->readAll();
    const std::string_view view(bytes.constData(), size_t(bytes.size()));
    writer::FrameHeader header;
    if (writer::scan_frame_header(view, header) != writer::HeaderScan::found || view.size() < header.frame_bytes())
        return;
    std::string_view text;
    std::string why;
    QByteArray answer = answer_;
    // A frame that does not open is not recorded as a message. It is answered with a refusal
    // giving the reason, even when the scripted answer is silence.
    if (writer::open_frame(view, header, text, why))
        messages_ << QByteArray(text.data(), qsizetype(text.size()));
    else
        answer = QByteArray::fromStdString(writer::format_answer({writer::Answer::Kind::refused, why}));
    // Keeps on_disconnected from counting this connection a second time. It also frees the buffer
    // behind bytes and view, so neither may be used after this.
    received_.remove(socket);
    if (answer.isEmpty())
        return;  // silent: the window waits
    // The window closes once it has read the answer; the connection counts as open until then.
    socket->write(answer);
    socket->flush();
}

void FakeHelper::on_disconnected(QLocalSocket* socket)
{
    // Still listed means no complete frame came. What was sent decides the case: the settle mark,
    // nothing at all (a probe), or an unframed message.
    if (received_.contains(socket)) {
        const QByteArray message = received_.take(socket) + socket->readAll();
        if (message.startsWith(SETTLE_PREFIX))
            settled_ = true;
        else if (message.isEmpty())
            ++probes_;
        else
            messages_ << message;  // the stop word, or whatever else came unframed
    }
    open_.remove(socket);
    // Deferred because this runs from the socket's own signal.
    socket->deleteLater();
}

// Waits until the helper has dealt with the connections made before this call, so that a test can
// then count messages and probes. It makes a marked connection of its own and runs the event loop
// until that one has closed and no other is open. Without a listening server there is nothing to
// wait for.
void FakeHelper::settle()
{
    if (!server_.isListening())
        return;
    settled_ = false;
    QLocalSocket marker;
    marker.connectToServer(socket_path_);
    QVERIFY(marker.waitForConnected(2000));
    marker.write(SETTLE_PREFIX + QByteArray::number(++settle_count_));
    marker.flush();
    marker.disconnectFromServer();
    QTRY_VERIFY(settled_ && open_.isEmpty());
}

// The paths are built from dir and the helper from socket_path, so the members must be declared in
// that order.
AppFixture::AppFixture()
    : store_path(dir.filePath(QStringLiteral("data.json"))),
      hosts_path(dir.filePath(QStringLiteral("hosts"))),
      socket_path(dir.filePath(QStringLiteral("sock"))),
      helper(socket_path)
{}

AppFixture::~AppFixture()
{
    // The reverse of the order in start(): the App was given the dialogs and the root widget, and
    // the real dialogs were given the root widget.
    app_.reset();
    real_dialogs_.reset();
    root_.reset();
}

void AppFixture::write_store(const QByteArray& json) const
{
    QFile file(store_path);
    // A failed check in a helper returns from the helper only: the test is marked as failed but
    // its next lines still run.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(json);
}

void AppFixture::write_hosts(const QByteArray& text) const
{
    QFile file(hosts_path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Gives an empty array when the file cannot be opened, the same as for an empty file.
// store_exists() tells a missing one apart.
QByteArray AppFixture::store_bytes() const
{
    QFile file(store_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool AppFixture::store_exists() const
{
    return QFileInfo::exists(store_path);
}

// Shorthand for the overload below: a good status becomes a launch started through pkexec, a bad
// one a launch failure with the same error.
void AppFixture::start(bool helper_running, Status launch_result)
{
    start(helper_running, launch_result ? writer::LaunchResult::started(writer::LaunchRoute::pkexec)
                                        : writer::LaunchResult::failure(launch_result.error()));
}

void AppFixture::activate() const
{
    root_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(root_.get()));
}

void AppFixture::start(bool helper_running, writer::LaunchResult launch_result)
{
    // The launch result and the listening helper are in place before the App is built. The
    // fixture's settings are read here too, so a test has to set them before it calls start().
    launcher.result = std::move(launch_result);
    if (helper_running)
        QVERIFY(helper.listen());
    AppConfig config;
    config.store_path = store_path.toStdString();
    config.hosts_path = hosts_path.toStdString();
    config.socket_path = socket_path.toStdString();
    config.save_delay = std::chrono::milliseconds(save_delay_ms);
    config.probe_interval = std::chrono::milliseconds(probe_interval_ms);
    // The fake helper runs inside the test process, so its peer user is the test's own.
    config.trusted_helper_uid = getuid();
    config.slow_after = std::chrono::milliseconds(slow_after_ms);
    config.answer_deadline = std::chrono::milliseconds(answer_deadline_ms);
    // Runs after the defaults are filled in, so a test can override any of them.
    if (configure)
        configure(config);
    root_ = std::make_unique<QWidget>();
    if (real_dialogs)
        real_dialogs_ = std::make_unique<QtDialogs>(root_.get());
    app_ = std::make_unique<App>(*root_, config, real_dialogs ? *real_dialogs_ : static_cast<Dialogs&>(dialogs),
                                 std::make_unique<RecordingLauncher>(launches, launcher, socket_path.toStdString()));
    root_->show();
    QVERIFY(QTest::qWaitForWindowExposed(root_.get()));
}

QPlainTextEdit* AppFixture::text() const
{
    return root_->findChild<QPlainTextEdit*>(QStringLiteral("text"));
}

QLabel* AppFixture::status() const
{
    return root_->findChild<QLabel*>(QStringLiteral("status"));
}

QLabel* AppFixture::header() const
{
    return root_->findChild<QLabel*>(QStringLiteral("editor_header"));
}

// Finds the row by its place in the list, not by profile. Gives null when no row has that index,
// and the click helpers below use the result unchecked.
ProfileItem* AppFixture::row(int index) const
{
    // Rows that were taken off the list wait hidden for their deferred deletion.
    for (ProfileItem* item : root_->findChildren<ProfileItem*>(QStringLiteral("profile_item_%1").arg(index))) {
        if (!item->isHidden())
            return item;
    }
    return nullptr;
}

int AppFixture::row_count() const
{
    int count = 0;
    for (ProfileItem* item : root_->findChildren<ProfileItem*>())
        count += item->isHidden() ? 0 : 1;
    return count;
}

void AppFixture::click_label(int row_index) const
{
    QTest::mouseClick(row(row_index)->lbl(), Qt::LeftButton);
}

void AppFixture::click_check_box(int row_index) const
{
    QCheckBox* box = row(row_index)->cb();
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
}

void AppFixture::type(const QString& keys) const
{
    text()->moveCursor(QTextCursor::End);
    type_here(keys);
}

void AppFixture::type_here(const QString& keys) const
{
    text()->setFocus();
    // Each line break becomes a press of Return, so "a\nb" is typed as a, Return, b. A leading
    // break gives an empty first part and starts with Return.
    const QStringList lines = keys.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(text(), Qt::Key_Return);
        QTest::keyClicks(text(), lines[i]);
    }
}

// Each tuple is id, name, content and checked, in that order. The profiles keep their order in the
// array, which is the order the tests expect of the rows.
QByteArray store_json(const std::vector<std::tuple<QString, QString, QString, bool>>& profiles)
{
    QJsonArray records;
    for (const auto& [id, name, content, checked] : profiles)
        records.append(QJsonObject{{"id", id}, {"name", name}, {"content", content}, {"checked", checked}});
    return QJsonDocument(QJsonObject{{"profiles", records}}).toJson();
}

}  // namespace corvane::ui::test
