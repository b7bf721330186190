#include "download_worker.h"

#include "remote_content_check.h"
#include "remote_url.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace corvane {

namespace {

constexpr std::int64_t MIB = 1024 * 1024;
constexpr qsizetype SHOWN_REASON_PHRASE = 80;

FetchOutcome outcome_of(FetchOutcome::Kind kind, std::string message)
{
    FetchOutcome outcome;
    outcome.kind = kind;
    outcome.message = std::move(message);
    return outcome;
}

std::string size_text(std::int64_t bytes)
{
    if (bytes >= MIB && bytes % MIB == 0)
        return std::to_string(bytes / MIB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

FetchOutcome too_big(const FetchLimits& limits)
{
    return outcome_of(FetchOutcome::Kind::Refused, "Refused: the list is larger than " + size_text(limits.max_bytes));
}

// Text from the server shown in the bar: one short line of printable characters.
std::string printable(const QString& text)
{
    QString out;
    for (const QChar c : text.left(SHOWN_REASON_PHRASE))
        out += c.isPrint() ? c : QChar(u' ');
    return out.trimmed().toStdString();
}

// A validator goes back to the server as a header value: nothing in it may end the header.
QByteArray header_value(const std::string& value)
{
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return {};
    }
    return QByteArray::fromStdString(value);
}

std::string reply_header(const QNetworkReply& reply, const char* name)
{
    const QByteArray value = reply.rawHeader(name);
    return header_value(value.toStdString()).toStdString();
}

}  // namespace

DownloadWorker::DownloadWorker(FetchLimits limits) : limits_(limits) {}

DownloadWorker::~DownloadWorker()
{
    for (Running& running : running_) {
        if (running.reply) {
            running.reply->disconnect(this);
            running.reply->abort();
        }
    }
}

void DownloadWorker::start(const QString& profile_id, const RemoteSource& source)
{
    if (running_.contains(profile_id))
        return;
    Running& running = running_[profile_id];
    running.source = source;
    if (const std::string problem = remote_url_problem(source.url); !problem.empty()) {
        finish_later(profile_id, outcome_of(FetchOutcome::Kind::Refused, "Refused: " + problem));
        return;
    }
    const QUrl url(QString::fromStdString(source.url), QUrl::StrictMode);
    if (!url.isValid()) {
        finish_later(profile_id, outcome_of(FetchOutcome::Kind::Failed,
                                            "Failed: the URL is not valid (" + printable(url.errorString()) + ")"));
        return;
    }
    if (url.isLocalFile())
        read_file(profile_id);
    else
        start_download(profile_id);
}

void DownloadWorker::start_download(const QString& profile_id)
{
    Running& running = running_[profile_id];
    QNetworkRequest request(QUrl(QString::fromStdString(running.source.url), QUrl::StrictMode));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(limits_.max_redirects);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Corvane"));
    // Uncompressed, so the size cap counts the bytes that arrive and a small compressed answer cannot
    // unpack into a huge one.
    request.setRawHeader("Accept-Encoding", "identity");
    if (const QByteArray etag = header_value(running.source.etag); !etag.isEmpty())
        request.setRawHeader("If-None-Match", etag);
    if (const QByteArray since = header_value(running.source.last_modified); !since.isEmpty())
        request.setRawHeader("If-Modified-Since", since);

    if (network_ == nullptr) {
        network_ = new QNetworkAccessManager(this);
        network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    QNetworkReply* reply = network_->get(request);
    running.reply = reply;
    running.deadline = new QTimer(this);
    running.deadline->setSingleShot(true);
    connect(running.deadline, &QTimer::timeout, this, [this, profile_id] {
        stop(profile_id, outcome_of(FetchOutcome::Kind::Failed,
                                    "Failed: no complete answer within " +
                                        std::to_string((limits_.time_limit_ms + 999) / 1000) + " s"));
    });
    running.deadline->start(limits_.time_limit_ms);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, profile_id] { on_metadata(profile_id); });
    connect(reply, &QNetworkReply::readyRead, this, [this, profile_id] { on_ready_read(profile_id); });
    connect(reply, &QNetworkReply::finished, this, [this, profile_id] { on_reply_finished(profile_id); });
}

void DownloadWorker::on_metadata(const QString& profile_id)
{
    const auto found = running_.find(profile_id);
    if (found == running_.end() || !found->reply || found->stopped)
        return;
    QNetworkReply& reply = *found->reply;
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299)
        return;
    bool known = false;
    const qlonglong declared = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && declared > limits_.max_bytes)
        stop(profile_id, too_big(limits_));
}

void DownloadWorker::on_ready_read(const QString& profile_id)
{
    const auto found = running_.find(profile_id);
    if (found == running_.end() || !found->reply || found->stopped)
        return;
    Running& running = *found;
    const int status = running.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The body of an error page is not wanted, only its status.
    if (status < 200 || status > 299) {
        running.reply->skip(running.reply->bytesAvailable());
        return;
    }
    const qint64 room = limits_.max_bytes - running.body.size();
    if (running.reply->bytesAvailable() > room) {
        stop(profile_id, too_big(limits_));
        return;
    }
    running.body += running.reply->readAll();
}

void DownloadWorker::stop(const QString& profile_id, FetchOutcome outcome)
{
    const auto found = running_.find(profile_id);
    if (found == running_.end() || !found->reply || found->stopped)
        return;
    found->stopped = true;
    found->stop_outcome = std::move(outcome);
    found->body.clear();
    // finished follows at once and gives the outcome set here.
    found->reply->abort();
}

void DownloadWorker::on_reply_finished(const QString& profile_id)
{
    const auto found = running_.find(profile_id);
    if (found == running_.end() || !found->reply)
        return;
    Running& running = *found;
    QNetworkReply* reply = running.reply;
    running.reply = nullptr;
    reply->deleteLater();
    if (running.deadline != nullptr) {
        running.deadline->stop();
        running.deadline->deleteLater();
        running.deadline = nullptr;
    }
    if (running.stopped) {
        finish_later(profile_id, std::move(running.stop_outcome));
        return;
    }

    switch (reply->error()) {
    case QNetworkReply::TooManyRedirectsError:
        finish_later(profile_id, outcome_of(FetchOutcome::Kind::Failed,
                                            "Failed: more than " + std::to_string(limits_.max_redirects) +
                                                " redirects"));
        return;
    case QNetworkReply::SslHandshakeFailedError:
        finish_later(profile_id, outcome_of(FetchOutcome::Kind::Failed,
                                            "Failed: the secure connection was refused (" +
                                                printable(reply->errorString()) + ")"));
        return;
    case QNetworkReply::InsecureRedirectError:
        finish_later(profile_id, outcome_of(FetchOutcome::Kind::Refused,
                                            "Refused: the server redirected from https to http"));
        return;
    default:
        break;
    }

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 304) {
        if (running.source.etag.empty() && running.source.last_modified.empty()) {
            finish_later(profile_id, outcome_of(FetchOutcome::Kind::Failed,
                                                "Failed: the server answered \"not modified\" to a request "
                                                "that had nothing to compare"));
            return;
        }
        FetchOutcome outcome = outcome_of(FetchOutcome::Kind::Unchanged, "Unchanged since the last download");
        outcome.etag = running.source.etag;
        outcome.last_modified = running.source.last_modified;
        finish_later(profile_id, std::move(outcome));
        return;
    }
    if (status >= 200 && status <= 299 && reply->error() == QNetworkReply::NoError) {
        // Whatever arrived after the last readyRead.
        if (reply->bytesAvailable() > limits_.max_bytes - running.body.size()) {
            finish_later(profile_id, too_big(limits_));
            return;
        }
        running.body += reply->readAll();
        const QByteArray body = std::exchange(running.body, {});
        finish_later(profile_id, checked_fetch_outcome(std::string_view(body.constData(), static_cast<std::size_t>(body.size())),
                                                       running.source.block_list, reply_header(*reply, "ETag"),
                                                       reply_header(*reply, "Last-Modified")));
        return;
    }
    if (status > 0) {
        std::string message = "Failed: the server answered HTTP " + std::to_string(status);
        const std::string phrase = printable(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        if (!phrase.empty())
            message += " " + phrase;
        finish_later(profile_id, outcome_of(FetchOutcome::Kind::Failed, std::move(message)));
        return;
    }
    finish_later(profile_id, outcome_of(FetchOutcome::Kind::Failed, "Failed: " + printable(reply->errorString())));
}

void DownloadWorker::read_file(const QString& profile_id)
{
    const Running& running = running_[profile_id];
    const QString path = QUrl(QString::fromStdString(running.source.url)).toLocalFile();
    const std::int64_t max_bytes = limits_.max_bytes;
    FetchOutcome outcome;
    const QFileInfo info(path);
    QFile file(path);
    if (!info.exists()) {
        outcome = outcome_of(FetchOutcome::Kind::Failed, "Failed: no file " + path.toStdString());
    } else if (!info.isFile()) {
        // A pipe or a device could block the read or never end.
        outcome = outcome_of(FetchOutcome::Kind::Refused, "Refused: " + path.toStdString() + " is not a regular file");
    } else if (info.size() > max_bytes) {
        outcome = too_big(limits_);
    } else if (!file.open(QIODevice::ReadOnly)) {
        outcome = outcome_of(FetchOutcome::Kind::Failed,
                             "Failed: cannot read " + path.toStdString() + " (" + printable(file.errorString()) + ")");
    } else {
        // The file may have grown since its size was taken.
        const QByteArray body = file.read(max_bytes + 1);
        if (body.size() > max_bytes)
            outcome = too_big(limits_);
        else
            outcome = checked_fetch_outcome(std::string_view(body.constData(), static_cast<std::size_t>(body.size())),
                                            running.source.block_list, {}, {});
    }
    finish_later(profile_id, std::move(outcome));
}

void DownloadWorker::finish_later(const QString& profile_id, FetchOutcome outcome)
{
    QMetaObject::invokeMethod(
        this, [this, profile_id, outcome = std::move(outcome)]() mutable { finish(profile_id, std::move(outcome)); },
        Qt::QueuedConnection);
}

void DownloadWorker::finish(const QString& profile_id, FetchOutcome outcome)
{
    const auto found = running_.find(profile_id);
    if (found == running_.end())
        return;
    outcome.url = found->source.url;
    running_.erase(found);
    emit done(profile_id, outcome);
}

}  // namespace corvane
