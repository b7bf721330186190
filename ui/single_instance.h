// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <chrono>

class QWidget;

namespace corvane::ui {

// One window per user session. The first start holds an advisory lock beside the socket for its
// whole life and listens on the socket; a later start finds the lock taken, asks the first through
// the socket to come to the front, and ends. The kernel drops the lock when its holder dies, so a
// socket file left by a crash never blocks the next start.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    enum class Role {
        first,     // this process runs the window
        notified,  // another window runs, and has been asked to come to the front
        failed,    // another window runs but did not answer; error() says more
    };

    // socket_path: a full path in a folder only the user can enter; the lock is "<socket_path>.lock".
    // Without one (empty or relative) claim() touches nothing and lets this window run unguarded.
    explicit SingleInstance(QString socket_path, QObject* parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Waits up to `wait` for a window that holds the lock but does not listen yet (it is starting).
    Role claim(std::chrono::milliseconds wait = std::chrono::seconds(5));
    QString error() const { return error_; }

    // The word a later start sends, and the answer it waits for.
    static constexpr char ACTIVATE[] = "activate\n";
    static constexpr char ACTIVATED[] = "activated\n";

signals:
    // A later start asked for the window.
    void activation_requested();

private:
    bool ask_first_to_come_forward();
    void on_new_connection();

    QString socket_path_;
    int lock_fd_ = -1;
    QLocalServer server_;
    QString error_;
};

// "corvane-window" as a full path in a folder only the user may enter (see private_runtime_folder);
// empty when there is none that is safe to use, and then `problem` (when given) says why.
QString single_instance_socket_path(QString* problem = nullptr);

// Shows the window, restores it from the task bar and asks for the focus.
void bring_to_front(QWidget& window);

}  // namespace corvane::ui
