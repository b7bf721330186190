// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/scripted_http_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace corvane::test {

namespace {

// Never more than this waits in a socket's buffer, so an endless body does not fill the test's memory.
constexpr qint64 MAX_QUEUED = 1024 * 1024;

// State of one response body while it is being sent. The timer handler in answer() shares it
// between ticks, and offset is the index of the first body byte not yet written.
struct Sending {
    ScriptedResponse response;
    qint64 offset = 0;
    QByteArray filler;  // endless: the piece sent again and again, made once so the server keeps up
};

// With chunked, puts the size in hexadecimal before the piece: 26 bytes go out as "1a", a line
// end, the bytes and another line end. The piece must not be empty, since a size of 0 is the mark
// that ends a chunked body.
QByteArray framed(const ScriptedResponse& response, const QByteArray& piece)
{
    if (!response.chunked)
        return piece;
    return QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
}

}  // namespace

ScriptedHttpServer::ScriptedHttpServer(QObject* parent) : QObject(parent), server_(std::make_unique<QTcpServer>()) {}

// Connects to the object server_ holds at this moment, so it has to run after any replacement of
// server_.
void ScriptedHttpServer::accept_connections()
{
    // A TLS server has its connections ready only once their handshake is done.
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket* socket = server_->nextPendingConnection())
            serve(socket);
    });
}

bool ScriptedHttpServer::listen()
{
    accept_connections();
    // Port 0 lets the system pick a free port; port() and url() give the real one only after this
    // call.
    return server_->listen(QHostAddress::LocalHost, 0);
}

bool ScriptedHttpServer::listen_tls(const QSslConfiguration& configuration)
{
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(configuration);
    // This destroys the plain server made in the constructor, so the signal is connected only
    // afterwards, to the new one.
    server_ = std::move(server);
    tls_ = true;
    accept_connections();
    return server_->listen(QHostAddress::LocalHost, 0);
}

QString ScriptedHttpServer::url(const QString& path) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(tls_ ? "https" : "http").arg(port()).arg(path);
}

void ScriptedHttpServer::set_redirect(const QByteArray& path, const QByteArray& target, int status)
{
    ScriptedResponse response;
    response.status = status;
    // The reason stays "Found" whatever status is passed. The body is empty, so Content-Length is
    // 0.
    response.reason = "Found";
    response.headers.append({"Location", target});
    responses_[path] = response;
}

void ScriptedHttpServer::serve(QTcpSocket* socket)
{
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // A request may arrive in several pieces; the buffer outlives each call of the handler and
    // collects them until the blank line that ends the headers.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        buffer->clear();
        // Stops reading after the first request head, which keeps it to one request per
        // connection. A request body is not recorded.
        disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
        RecordedRequest request;
        // "GET /a HTTP/1.1" gives "GET" and "/a". Missing parts become empty instead of failing.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // Only the first colon splits, so a Host value keeps its port. A repeated header keeps
            // its last value.
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // Recorded before the answer, so a request counts even if its response is delayed or the
        // client leaves.
        requests_.append(request);
        answer(socket, request);
    });
}

void ScriptedHttpServer::answer(QTcpSocket* socket, const RecordedRequest& request)
{
    ScriptedResponse response;
    if (const auto found = responses_.constFind(request.path); found != responses_.constEnd()) {
        response = *found;
    } else {
        response.status = 404;
        response.reason = "Not Found";
        response.body = "<html><body>no such list</body></html>";
    }
    // The comparison is byte for byte, quotes included. The fresh 304 response has no delay of its
    // own, so delay_ms of the scripted one does not apply to it.
    if (!response.etag.isEmpty() && request.headers.value("if-none-match") == response.etag) {
        ScriptedResponse not_modified;
        not_modified.status = 304;
        not_modified.reason = "Not Modified";
        not_modified.headers.append({"ETag", response.etag});
        not_modified.declare_length = false;
        response = not_modified;
    }

    // The socket may be deleted during the delay or between ticks; the guarded pointer then turns
    // null.
    QPointer<QTcpSocket> guarded(socket);
    QTimer::singleShot(response.delay_ms, this, [this, guarded, response] {
        if (!guarded || guarded->state() != QAbstractSocket::ConnectedState)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " " + response.reason + "\r\n";
        for (const auto& [name, value] : response.headers)
            head += name + ": " + value + "\r\n";
        if (!response.etag.isEmpty() && response.status == 200)
            head += "ETag: " + response.etag + "\r\n";
        if (response.chunked)
            head += "Transfer-Encoding: chunked\r\n";
        else if (response.status != 304 && response.declare_length)
            head +=
                "Content-Length: " +
                QByteArray::number(response.declared_length >= 0 ? response.declared_length : response.body.size()) +
                "\r\n";
        head += "Connection: close\r\n\r\n";
        guarded->write(head);
        if (response.status == 304) {
            guarded->disconnectFromHost();
            return;
        }

        auto sending = std::make_shared<Sending>();
        sending->response = response;
        // As a child of the socket the timer goes with it. An interval of 0 fires whenever the
        // event loop is free.
        auto* pump = new QTimer(guarded);
        pump->setInterval(response.chunk_interval_ms);
        connect(pump, &QTimer::timeout, this, [this, guarded, sending, pump] {
            if (!guarded || guarded->state() != QAbstractSocket::ConnectedState) {
                pump->stop();
                return;
            }
            // The client reads too slowly: skip this tick and look again at the next, without
            // losing the offset.
            if (guarded->bytesToWrite() > MAX_QUEUED)
                return;
            const ScriptedResponse& r = sending->response;
            // A body of 2500 bytes with chunk_bytes 1000 goes out as 1000, 1000 and 500; the
            // fourth tick ends the response.
            const qint64 piece = r.chunk_bytes > 0 ? r.chunk_bytes : MAX_QUEUED;
            if (sending->offset < r.body.size()) {
                const QByteArray chunk = r.body.mid(sending->offset, piece);
                sending->offset += chunk.size();
                // Counts what the socket took, including the chunk framing but not the headers.
                body_bytes_sent_ += guarded->write(framed(r, chunk));
                return;
            }
            if (r.endless) {
                // Built on the first endless tick from whole lines until it reaches the piece
                // size, so repeating it never cuts a line.
                for (qint64 line = 0; sending->filler.size() < piece; ++line)
                    sending->filler += "0.0.0.0 filler-" + QByteArray::number(line) + ".example\n";
                body_bytes_sent_ += guarded->write(framed(r, sending->filler));
                return;
            }
            if (r.chunked)
                guarded->write(r.chunked_end);
            pump->stop();
            // Data still queued is sent before the connection closes, so the end of the body is
            // not lost.
            guarded->disconnectFromHost();
        });
        pump->start();
    });
}

}  // namespace corvane::test
