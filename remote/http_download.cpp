/*
 * Runs one GET over a Qt socket as a chain of signal handlers: once the connection is ready the
 * request is written, and the bytes that come back are fed piece by piece to an
 * HttpResponseReader. After each piece take_stock asks the reader how far it got, and then waits
 * for more, goes on to a redirect's target with a new socket and a new reader, or ends the
 * download. Every ending passes through finish, which sets done_ and drops the socket. A handler
 * can therefore find the download over or the socket replaced after a call it made itself, and has
 * to look again before going on.
 */
#include "http_download.h"

#include "server_text.h"

#include <QMetaObject>
#include <QTcpSocket>
#ifndef QT_NO_SSL
#include <QSslSocket>
#endif

#include <string_view>
#include <utility>

namespace corvane {

namespace {

// What Qt holds of a connection before the body reader takes it: an endless body waits in the network,
// not in memory, and the size cap is passed by at most this much before the download stops.
constexpr qint64 READ_PIECE = 64 * 1024;

// 304 is not among them: it answers a conditional request and goes to the caller as a plain
// status.
bool is_redirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool is_secure(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

}  // namespace

HttpDownload::HttpDownload(const QUrl& url, Headers headers, const FetchLimits& limits, QObject* parent)
    : QObject(parent), url_(url), headers_(std::move(headers)), limits_(limits)
{
}

HttpDownload::~HttpDownload()
{
    drop_socket();
}

void HttpDownload::start()
{
    connect_to(url_);
}

void HttpDownload::connect_to(const QUrl& url)
{
    url_ = url;
    // Each hop parses with a fresh reader and an empty body, since the read that completed a
    // redirect's head may already have appended part of its page to answer_.body.
    reader_ = std::make_unique<HttpResponseReader>();
    head_taken_ = false;
    answer_.body.clear();
    const bool secure = is_secure(url);
    const QString host = url.host(QUrl::FullyEncoded);
    // A port written in the address wins; 443 or 80 is used when it has none.
    const auto port = static_cast<quint16>(url.port(secure ? 443 : 80));
    if (secure) {
#ifndef QT_NO_SSL
        auto* socket = new QSslSocket(this);
        socket_ = socket;
        // Waits for encrypted, not connected: the request and its headers leave only after the
        // handshake has succeeded.
        connect(socket, &QSslSocket::encrypted, this, &HttpDownload::send_request);
#else
        finish(Answer::Kind::Failed, "Failed: this build of Corvane cannot make secure connections");
        return;
#endif
    } else {
        socket_ = new QTcpSocket(this);
        connect(socket_, &QAbstractSocket::connected, this, &HttpDownload::send_request);
    }
    socket_->setReadBufferSize(READ_PIECE);
    connect(socket_, &QAbstractSocket::readyRead, this, &HttpDownload::read_available);
    connect(socket_, &QAbstractSocket::disconnected, this, &HttpDownload::on_closed);
    connect(socket_, &QAbstractSocket::errorOccurred, this, &HttpDownload::on_socket_error);
#ifndef QT_NO_SSL
    if (secure) {
        static_cast<QSslSocket*>(socket_.data())->connectToHostEncrypted(host, port);
        return;
    }
#endif
    socket_->connectToHost(host, port);
}

void HttpDownload::send_request()
{
    if (!socket_)
        return;
    // Leaves the path and the query. An address without a path still needs one in the request
    // line, so "?a=1" is sent as "/?a=1".
    QByteArray target = url_.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    // The authority keeps a port written in the address, as Host requires, but must not carry a
    // user name or password.
    const QByteArray host = url_.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toLatin1();
    QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto& [name, value] : headers_)
        request += name + ": " + value + "\r\n";
    // One answer per connection: its end is never a matter of guessing where the next one starts.
    request += "Connection: close\r\n\r\n";
    socket_->write(request);
}

void HttpDownload::read_available()
{
    // The conditions are tested again on each round because take_stock may end the download or
    // follow a redirect. In the second case socket_ is already the new connection, which has no
    // bytes yet, so the loop ends.
    while (!done_ && socket_ && socket_->bytesAvailable() > 0) {
        const QByteArray piece = socket_->read(READ_PIECE);
        if (piece.isEmpty())
            break;
        reader_->feed(std::string_view(piece.constData(), static_cast<std::size_t>(piece.size())), answer_.body);
        take_stock();
    }
}

void HttpDownload::take_stock()
{
    if (done_)
        return;
    if (!head_taken_ && reader_->head_done()) {
        head_taken_ = true;
        on_head();
        // Finished, or gone on to a redirect's target with a new reader.
        if (done_ || !reader_->head_done())
            return;
    }
    // The order matters: a malformed answer is reported as failed even when it is also over the
    // cap, and a body that is complete but too big never gets as far as finish_whole.
    if (reader_->state() == HttpResponseReader::State::Failed) {
        finish(Answer::Kind::Failed, "Failed: " + reader_->problem());
        return;
    }
    // Counts what really arrived, which covers a body with no declared length. A body of exactly
    // max_bytes passes.
    if (static_cast<std::int64_t>(answer_.body.size()) > limits_.max_bytes) {
        finish(Answer::Kind::TooBig, {});
        return;
    }
    if (reader_->state() == HttpResponseReader::State::Done)
        finish_whole();
}

void HttpDownload::on_head()
{
    const int status = reader_->status();
    // A redirect status without a Location has nowhere to go, so it falls through and ends as an
    // answer with its status.
    if (is_redirect(status) && !reader_->header("location").empty()) {
        follow_redirect();
        return;
    }
    // Of any other answer only the status is wanted, not its page.
    if (status < 200 || status > 299) {
        finish_whole();
        return;
    }
    const std::int64_t declared = reader_->content_length();
    // Stops on the declared length before more of the body is read: with a cap of 1000, a
    // Content-Length of 1001 ends here.
    if (declared > limits_.max_bytes) {
        finish(Answer::Kind::TooBig, {});
        return;
    }
    // Room for the whole body at once: a growing body is never copied into a larger buffer (which held
    // both for a moment), and the pages of the room not filled are never touched.
    if (reader_->state() == HttpResponseReader::State::Body)
        answer_.body.reserve(static_cast<std::size_t>(declared >= 0 ? declared : limits_.max_bytes + READ_PIECE));
}

void HttpDownload::follow_redirect()
{
    // Location may be relative: "b.txt" received from "/lists/a.txt" leads to "/lists/b.txt" on
    // the same host.
    const QUrl target = url_.resolved(QUrl(QString::fromStdString(reader_->header("location"))));
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || scheme.isEmpty()) {
        finish(Answer::Kind::Failed, "Failed: the server redirected to an address that is not valid");
        return;
    }
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        finish(Answer::Kind::Refused, "Refused: the server redirected to " + printable(scheme) +
                                          ":; only redirects to http and https are followed");
        return;
    }
    // url_ is the address of the current hop, so a chain that went from http to https cannot go
    // back to http either.
    if (is_secure(url_) && scheme == QLatin1String("http")) {
        finish(Answer::Kind::Refused, "Refused: the server redirected from https to http");
        return;
    }
    if (target.host().isEmpty()) {
        finish(Answer::Kind::Failed, "Failed: the server redirected to an address that is not valid");
        return;
    }
    // redirects_ counts those already followed: with a limit of 5 the fifth is followed and the
    // sixth ends the download.
    if (redirects_ >= limits_.max_redirects) {
        finish(Answer::Kind::Failed, "Failed: more than " + std::to_string(limits_.max_redirects) + " redirects");
        return;
    }
    ++redirects_;
    drop_socket();
    connect_to(target.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment));
}

void HttpDownload::on_closed()
{
    if (done_ || !socket_)
        return;
    read_available();  // whatever was still buffered
    if (done_)
        return;
    reader_->end_of_stream();
    take_stock();
}

void HttpDownload::on_socket_error(QAbstractSocket::SocketError error)
{
    if (done_ || !socket_)
        return;
    // Qt reports the server closing the connection as an error, yet for a body without a declared
    // length that is its normal end. The reader decides which it was.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        on_closed();
        return;
    }
    const std::string detail = printable(socket_->errorString());
    if (error == QAbstractSocket::SslHandshakeFailedError)
        finish(Answer::Kind::Failed, "Failed: the secure connection was refused (" + detail + ")");
    else
        finish(Answer::Kind::Failed, "Failed: " + detail);
}

void HttpDownload::drop_socket()
{
    if (!socket_)
        return;
    // Disconnected first, because abort can emit disconnected, which would call on_closed in the
    // middle of the teardown.
    socket_->disconnect(this);
    socket_->abort();
    // Usually reached from one of the socket's own signals, so the socket must outlive this call.
    socket_->deleteLater();
    socket_ = nullptr;
}

void HttpDownload::finish_whole()
{
    answer_.status = reader_->status();
    answer_.reason = reader_->reason();
    answer_.etag = reader_->header("etag");
    answer_.last_modified = reader_->header("last-modified");
    if (answer_.status < 200 || answer_.status > 299)
        answer_.body = {};
    finish(Answer::Kind::Whole, {});
}

void HttpDownload::finish(Answer::Kind kind, std::string message)
{
    if (done_)
        return;
    // Set before the socket is dropped; a second finish then returns at once and cannot replace
    // the first answer.
    done_ = true;
    answer_.kind = kind;
    answer_.message = std::move(message);
    if (kind != Answer::Kind::Whole)
        answer_.body = {};
    drop_socket();
    // Queued so that finished arrives after the handlers on the stack have returned, and a
    // receiver may delete the download. With this as context, the call is discarded if the
    // download is destroyed first.
    QMetaObject::invokeMethod(this, [this] { emit finished(); }, Qt::QueuedConnection);
}

}  // namespace corvane
