// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/single_instance.h"

#include "commands/private_runtime_folder.h"
#include "writer/protocol/local_socket.h"

#include <QFile>
#include <QLocalSocket>
#include <QWidget>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace corvane::ui {

namespace {

using namespace std::chrono_literals;

// Applies to connecting and to sending separately, each with its own 500 ms.
constexpr auto CONNECT_WAIT = 500ms;
constexpr auto ANSWER_WAIT = 5s;
constexpr auto RETRY_PAUSE = 50ms;

// The folder is private to the user, but a peer is still asked who it is: root could connect.
bool peer_is_this_user(const QLocalSocket& socket)
{
    // A peer whose user cannot be determined is refused like a stranger.
    const std::optional<uid_t> uid = writer::peer_uid(int(socket.socketDescriptor()));
    return uid && *uid == ::getuid();
}

}  // namespace

SingleInstance::SingleInstance(QString socket_path, QObject* parent)
    : QObject(parent), socket_path_(std::move(socket_path))
{
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::on_new_connection);
}

SingleInstance::~SingleInstance()
{
    // The socket is closed while the lock is still held. In the other order a new window could
    // take the lock and listen, then lose its socket file to this close.
    server_.close();
    if (lock_fd_ >= 0)
        ::close(lock_fd_);
}

// The file lock decides who is first; the socket only carries the request to come forward.
// Role::first can come with error_ set, meaning this window runs but later starts may not find it.
SingleInstance::Role SingleInstance::claim(std::chrono::milliseconds wait)
{
    // A relative name would put the lock and the socket in whatever folder the window started from.
    if (!socket_path_.startsWith(QLatin1Char('/'))) {
        error_ = QStringLiteral("no private folder for the lock");
        return Role::first;
    }
    const QByteArray lock_path = QFile::encodeName(socket_path_ + QStringLiteral(".lock"));
    // Close-on-exec: the helper launched later must not inherit the lock and outlive the window with it.
    const int fd = ::open(lock_path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error_ = QStringLiteral("cannot open %1: %2")
                     .arg(QString::fromLocal8Bit(lock_path), QString::fromLocal8Bit(std::strerror(errno)));
        return Role::first;  // an unguarded window is better than none
    }

    // The deadline is tested after a full attempt, so even a wait of zero tries once. An attempt
    // can itself take about 6 s: 500 ms to connect, 500 ms to send and 5 s for the answer.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The descriptor stays open as long as this object, because closing it gives up the
            // lock.
            lock_fd_ = fd;
            // Whatever socket file is left belongs to a window that is gone.
            QLocalServer::removeServer(socket_path_);
            // Must be set before listen(), which creates the socket with these access rights.
            server_.setSocketOptions(QLocalServer::UserAccessOption);
            if (!server_.listen(socket_path_))
                error_ = server_.errorString();
            return Role::first;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            error_ = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return Role::first;
        }
        // Reached when the lock is held elsewhere or the call was interrupted. If the holder is
        // just quitting, nobody answers and a later round gets the lock.
        if (ask_first_to_come_forward()) {
            ::close(fd);
            return Role::notified;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            // A more exact reason from the attempt, such as a socket held by another user, is
            // kept.
            if (error_.isEmpty())
                error_ = QStringLiteral("Corvane is already running, but its window does not answer.");
            return Role::failed;
        }
        std::this_thread::sleep_for(RETRY_PAUSE);
    }
}

// Uses blocking waits, so it needs no running event loop. False means no proper answer came, and
// claim() may try again.
bool SingleInstance::ask_first_to_come_forward()
{
    QLocalSocket socket;
    socket.connectToServer(socket_path_);
    if (!socket.waitForConnected(int(CONNECT_WAIT.count())))
        return false;
    if (!peer_is_this_user(socket)) {
        error_ = QStringLiteral("%1 is held by another user.").arg(socket_path_);
        return false;
    }
    socket.write(ACTIVATE);
    if (!socket.waitForBytesWritten(int(CONNECT_WAIT.count())))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + ANSWER_WAIT;
    while (!socket.canReadLine()) {
        // The answer may come in pieces, so each wait gets what is left of the 5 s: after 2 s, 3 s
        // remain.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !socket.waitForReadyRead(int(left.count())))
            return false;
    }
    // readLine() keeps the newline, so ACTIVATED has to end with one to match.
    return socket.readLine() == ACTIVATED;
}

void SingleInstance::on_new_connection()
{
    // One signal may stand for several connections, so the queue is emptied.
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peer_is_this_user(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                // An incomplete line waits for more data, but over 64 bytes without a newline ends
                // the connection.
                if (socket->bytesAvailable() > 64)  // not the word we know
                    socket->abort();
                return;
            }
            if (socket->readLine() == ACTIVATE) {
                // Emitted before the answer is written, so directly connected slots have run by
                // the time the other start hears back.
                emit activation_requested();
                socket->write(ACTIVATED);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

// On failure the empty result makes claim() return Role::first without a lock, as it is not an
// absolute path.
QString single_instance_socket_path(QString* problem)
{
    std::string folder;
    const Status found = private_runtime_folder(folder);
    if (!found) {
        if (problem != nullptr)
            *problem = QString::fromStdString(found.error());
        return {};
    }
    return QFile::decodeName(QByteArray::fromStdString(folder)) + QStringLiteral("/corvane-window");
}

void bring_to_front(QWidget& window)
{
    // Clears just the minimized bit, so a maximized window comes back maximized.
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace corvane::ui
