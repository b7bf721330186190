// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>

#include <memory>

class QSslConfiguration;

namespace corvane::test {

// What the server answers on one path.
struct ScriptedResponse {
    int status = 200;
    QByteArray reason = "OK";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // With an ETag, a request whose If-None-Match carries it gets 304 and no body.
    QByteArray etag;
    bool declare_length = true;   // send Content-Length (else the body ends when the connection does)
    qint64 declared_length = -1;  // a Content-Length other than the body's own (-1: the body's)
    int delay_ms = 0;             // before the status line
    int chunk_bytes = 0;          // > 0: the body goes out in pieces this size ...
    int chunk_interval_ms = 0;    // ... this far apart
    bool endless = false;         // after the body, hosts lines without end, until the client goes
    // Transfer-Encoding: chunked (no Content-Length): each piece of the body goes out as one chunk, and
    // chunked_end after the last one: the last chunk, unless a test breaks the framing there.
    bool chunked = false;
    QByteArray chunked_end = "0\r\n\r\n";
};

struct RecordedRequest {
    QByteArray method;
    QByteArray path;
    QHash<QByteArray, QByteArray> headers;  // names in lower case
};

// A small HTTP/1.1 server on 127.0.0.1 answering scripted responses, one request per connection.
class ScriptedHttpServer : public QObject {
    Q_OBJECT
public:
    explicit ScriptedHttpServer(QObject* parent = nullptr);

    bool listen();
    // The same over TLS with the configuration's certificate and key; url() then gives https URLs.
    bool listen_tls(const QSslConfiguration& configuration);
    quint16 port() const { return server_->serverPort(); }
    QString url(const QString& path) const;

    // Unknown paths get 404.
    void set_response(const QByteArray& path, const ScriptedResponse& response) { responses_[path] = response; }
    // Answers path with a redirect to target.
    void set_redirect(const QByteArray& path, const QByteArray& target, int status = 302);

    const QList<RecordedRequest>& requests() const { return requests_; }
    qint64 body_bytes_sent() const { return body_bytes_sent_; }

private:
    void serve(class QTcpSocket* socket);
    void answer(QTcpSocket* socket, const RecordedRequest& request);

    void accept_connections();

    std::unique_ptr<QTcpServer> server_;
    bool tls_ = false;
    QHash<QByteArray, ScriptedResponse> responses_;
    QList<RecordedRequest> requests_;
    qint64 body_bytes_sent_ = 0;
};

}  // namespace corvane::test
