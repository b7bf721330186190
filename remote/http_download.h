#pragma once

#include "http_response_reader.h"
#include "remote_fetcher.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace corvane {

// One GET over HTTP/1.1, http or https (the certificate checked against the system's), following
// redirects to http and https within the limit and never from https to http. Its own reading of the
// answer, rather than Qt's, lets it count every byte of the body against the size cap as it arrives,
// hold no more than one socket read ahead, and tell a body that ended as its framing says (the last
// chunk, the whole Content-Length) from one that was cut short, which Qt's reader takes as whole.
class HttpDownload : public QObject {
    Q_OBJECT
public:
    struct Answer {
        enum class Kind { Whole, TooBig, Refused, Failed };
        Kind kind = Kind::Failed;
        std::string message;  // Refused / Failed: the whole line for the bar
        int status = 0;       // Whole: the final answer's status
        std::string reason;
        std::string etag;
        std::string last_modified;
        std::string body;     // Whole with a 2xx status: every byte of the body
    };

    using Headers = QList<QPair<QByteArray, QByteArray>>;
    HttpDownload(const QUrl& url, Headers headers, const FetchLimits& limits, QObject* parent = nullptr);
    ~HttpDownload() override;

    void start();
    // Once finished() was emitted: the answer, taken out of the download.
    Answer take_answer() { return std::move(answer_); }

signals:
    // Emitted once, from the event loop, never from start().
    void finished();

private:
    void connect_to(const QUrl& url);
    void send_request();
    void read_available();
    void on_closed();
    void on_socket_error(QAbstractSocket::SocketError error);
    // After each read: decides on a finished head, a failure, a finished body or a body over the cap.
    void take_stock();
    void on_head();
    void follow_redirect();
    void drop_socket();
    void finish_whole();
    void finish(Answer::Kind kind, std::string message);

    QUrl url_;
    Headers headers_;
    FetchLimits limits_;
    int redirects_ = 0;
    QPointer<QAbstractSocket> socket_;
    std::unique_ptr<HttpResponseReader> reader_;
    bool head_taken_ = false;
    bool done_ = false;
    Answer answer_;
};

}  // namespace corvane
