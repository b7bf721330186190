// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "remote/download_worker.h"

#include "core/remote/remote_content_check.h"
#include "core/remote/remote_url.h"
#include "remote/server_text.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <utility>

namespace corvane {

namespace {

// Fetches a source over HTTP or from a local file and reports the outcome through the done signal.
// A request stays in running_ under its profile id from start until finish, and that entry holds
// the source and, for HTTP, the download. Answers arrive on a download's thread and are queued to
// the worker's own, where the map is used. Every outcome, even an early refusal, is queued once
// more before it is reported, so the worker's thread must run an event loop.
constexpr std::int64_t MIB = 1024 * 1024;

FetchOutcome outcome_of(FetchOutcome::Kind kind, std::string message)
{
    FetchOutcome outcome;
    outcome.kind = kind;
    outcome.message = std::move(message);
    return outcome;
}

std::string size_text(std::int64_t bytes)
{
    // Only exact multiples are shortened: 5242880 gives "5 MiB", while 1500000 stays "1500000
    // bytes".
    if (bytes >= MIB && bytes % MIB == 0)
        return std::to_string(bytes / MIB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

FetchOutcome too_big(const FetchLimits& limits)
{
    return outcome_of(FetchOutcome::Kind::Refused, "Refused: the list is larger than " + size_text(limits.max_bytes));
}

// A validator goes back to the server as a header value: nothing in it may end the header.
QByteArray header_value(const std::string& value)
{
    // The cast matters where char is signed: a byte from 0x80 up would otherwise be negative and
    // count as a control character. One bad byte drops the whole value, and callers take the empty
    // result as no validator.
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return {};
    }
    return QByteArray::fromStdString(value);
}

// A validator the server sent, kept only when it can go back as a header value unchanged.
std::string validator(const std::string& value)
{
    return header_value(value).toStdString();
}

}  // namespace

DownloadWorker::DownloadWorker(FetchLimits limits) : limits_(limits) {}

DownloadWorker::~DownloadWorker()
{
    // All told to stop first, so that they end together rather than one after another.
    for (auto& [id, running] : running_) {
        // Entries for local files and for refused addresses have no download.
        if (running.download)
            running.download->cancel();
    }
    running_.clear();
}

void DownloadWorker::start(const QString& profile_id, const RemoteSource& source)
{
    // A repeated start is ignored, even with another source, until the first outcome has been
    // reported.
    if (running_.contains(profile_id))
        return;
    // Registered before any check, because finish drops an outcome whose id has no entry and takes
    // the URL from that entry.
    Running& running = running_[profile_id];
    running.source = source;
    if (const std::string problem = remote_url_problem(source.url); !problem.empty()) {
        finish_later(profile_id, outcome_of(FetchOutcome::Kind::Refused, "Refused: " + problem));
        return;
    }
    // Strict parsing reports a malformed URL as invalid instead of repairing it.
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
    std::vector<std::string> headers{"User-Agent: Corvane",
                                     // Uncompressed, so the size cap counts the bytes that arrive and a small
                                     // compressed answer cannot unpack into a huge one.
                                     "Accept-Encoding: identity"};
    // With neither validator the request is unconditional; with both, both headers are sent.
    if (const QByteArray etag = header_value(running.source.etag); !etag.isEmpty())
        headers.push_back("If-None-Match: " + etag.toStdString());
    if (const QByteArray since = header_value(running.source.last_modified); !since.isEmpty())
        headers.push_back("If-Modified-Since: " + since.toStdString());

    running.download = std::make_unique<HttpGet>(QUrl(QString::fromStdString(running.source.url), QUrl::StrictMode),
                                                 std::move(headers), limits_);
    // The answer comes on the download's thread and is taken here, on the worker's. The worker outlives
    // what is posted: its destructor cancels every download and waits for its thread first.
    const HttpGet* download = running.download.get();
    // The raw pointer only identifies the download when its answer is delivered; it is compared,
    // never dereferenced.
    running.download->start([this, profile_id, download](HttpGet::Answer answer) {
        QMetaObject::invokeMethod(
            this,
            [this, profile_id, download, answer = std::move(answer)]() mutable {
                on_download_finished(profile_id, download, std::move(answer));
            },
            Qt::QueuedConnection);
    });
}

void DownloadWorker::on_download_finished(const QString& profile_id, const HttpGet* download, HttpGet::Answer answer)
{
    const auto found = running_.find(profile_id);
    // An answer counts only while the entry still holds the very download that sent it.
    if (found == running_.end() || found->second.download.get() != download)
        return;
    Running& running = found->second;
    // The download has done its work, but the entry stays: its source is still needed below, and
    // it keeps a second start out until finish.
    running.download.reset();

    switch (answer.kind) {
    case HttpGet::Answer::Kind::TooBig:
        finish_later(profile_id, too_big(limits_));
        return;
    case HttpGet::Answer::Kind::Refused:
        finish_later(profile_id, outcome_of(FetchOutcome::Kind::Refused, std::move(answer.message)));
        return;
    case HttpGet::Answer::Kind::Failed:
        finish_later(profile_id, outcome_of(FetchOutcome::Kind::Failed, std::move(answer.message)));
        return;
    case HttpGet::Answer::Kind::Whole:
        break;
    }

    const int status = answer.status;
    // A 304 brings no list, so it makes sense only if the source had a validator to compare.
    if (status == 304) {
        if (running.source.etag.empty() && running.source.last_modified.empty()) {
            finish_later(profile_id, outcome_of(FetchOutcome::Kind::Failed,
                                                "Failed: the server answered \"not modified\" to a request "
                                                "that had nothing to compare"));
            return;
        }
        FetchOutcome outcome = outcome_of(FetchOutcome::Kind::Unchanged, "Unchanged since the last download");
        // The old validators are carried over, so the outcome still has them for the next
        // conditional request.
        outcome.etag = running.source.etag;
        outcome.last_modified = running.source.last_modified;
        finish_later(profile_id, std::move(outcome));
        return;
    }
    if (status >= 200 && status <= 299) {
        // Moves the body out of the answer, so a large list is not copied here.
        const std::string body = std::exchange(answer.body, {});
        finish_later(profile_id, checked_fetch_outcome(body, running.source.block_list, validator(answer.etag),
                                                       validator(answer.last_modified)));
        return;
    }
    // With the phrase "Not Found" the message ends in "HTTP 404 Not Found"; without a phrase it
    // ends at the number.
    std::string message = "Failed: the server answered HTTP " + std::to_string(status);
    const std::string phrase = printable(QString::fromStdString(answer.reason));
    if (!phrase.empty())
        message += " " + phrase;
    finish_later(profile_id, outcome_of(FetchOutcome::Kind::Failed, std::move(message)));
}

void DownloadWorker::read_file(const QString& profile_id)
{
    // start has already made this entry, and the reference stays valid throughout because finish
    // erases it only from a later event.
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
        // Asking for one byte beyond the cap tells a full file from an oversized one: with a cap
        // of 1048576, a file of that size yields 1048576 bytes and passes, a longer one yields
        // 1048577 and is refused. A local file has no validators, hence the two empty arguments.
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
    // Queued even though the caller is already on this thread: finish erases the entry, and
    // callers still hold references into it. It also means that done is never emitted before start
    // has returned.
    QMetaObject::invokeMethod(
        this, [this, profile_id, outcome = std::move(outcome)]() mutable { finish(profile_id, std::move(outcome)); },
        Qt::QueuedConnection);
}

void DownloadWorker::finish(const QString& profile_id, FetchOutcome outcome)
{
    const auto found = running_.find(profile_id);
    if (found == running_.end())
        return;
    // Copied before the erase, which destroys the source.
    outcome.url = found->second.source.url;
    // Erased before the signal, so a slot called directly by it can start the same profile again
    // without being ignored as a repeat.
    running_.erase(found);
    emit done(profile_id, outcome);
}

}  // namespace corvane
