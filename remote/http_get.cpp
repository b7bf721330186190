// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "remote/http_get.h"

#include "remote/curl_request.h"
#include "remote/server_text.h"
#include "remote/trusted_certificates.h"

#include <chrono>
#include <mutex>
#include <utility>

namespace corvane {

namespace {

// Once, before any thread uses curl: curl_global_init is not safe to run beside a transfer.
void init_curl_once()
{
    // Downloads constructed at the same moment on different threads wait here until the one
    // running initialisation is done.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool is_secure(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// Builds an answer without content: the status stays 0 and the texts other than the message stay
// empty.
HttpGet::Answer ended(HttpGet::Answer::Kind kind, std::string message)
{
    HttpGet::Answer answer;
    answer.kind = kind;
    answer.message = std::move(message);
    return answer;
}

}  // namespace

HttpGet::HttpGet(const QUrl& url, std::vector<std::string> headers, const FetchLimits& limits)
    : url_(url), headers_(std::move(headers)), limits_(limits)
{
    // Has to come before curl_multi_init. If that returns null, the constructor still succeeds and
    // download() reports the failure.
    init_curl_once();
    multi_ = curl_multi_init();
}

HttpGet::~HttpGet()
{
    // The order is fixed: cancel wakes the transfer, join waits until the thread no longer uses
    // multi_ or finished_, and only then is the handle freed. The object must not be destroyed
    // from inside finished, which runs on thread_: a thread cannot join itself.
    cancel();
    if (thread_.joinable())
        thread_.join();
    if (multi_ != nullptr)
        curl_multi_cleanup(multi_);
}

void HttpGet::start(Finished finished)
{
    // Stored before the thread exists, so run() finds it without a lock. Call start once per
    // object: assigning to a std::thread that is still joinable terminates the program.
    finished_ = std::move(finished);
    thread_ = std::thread([this] { run(); });
}

void HttpGet::cancel()
{
    // The flag is set before the wake-up, so a transfer that is woken finds it set.
    // curl_multi_wakeup may be called from another thread than the one waiting.
    cancelled_ = true;
    if (multi_ != nullptr)
        curl_multi_wakeup(multi_);
}

void HttpGet::run()
{
    // The flag is read again after the download, so an answer completed just as cancel() was
    // called is dropped too.
    Answer answer = download();
    if (!cancelled_.load())
        finished_(std::move(answer));
}

HttpGet::Answer HttpGet::download()
{
    if (multi_ == nullptr)
        return ended(Answer::Kind::Failed, "Failed: the download could not be started");
    using Clock = std::chrono::steady_clock;
    // One deadline for all hops: with a limit of 30000 ms and a first redirect that took 12000,
    // the next request gets 18000. The steady clock keeps changes of the system time out of it.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limits_.time_limit_ms);
    // Rounded up to whole seconds: 1500 ms reads as 2 s, and a limit under a second does not read
    // as 0.
    const std::string too_slow =
        "Failed: no complete answer within " + std::to_string((limits_.time_limit_ms + 999) / 1000) + " s";
    QUrl url = url_.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
    // Read at the first https address only: a plain http download never loads Qt's TLS backend.
    std::string trusted_pem;
    bool trusted_read = false;
    // One round per request; redirects is the number already followed when the round begins.
    for (int redirects = 0;; ++redirects) {
        // Nothing at or below zero may go on as a timeout: libcurl takes 0 to mean no limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return ended(Answer::Kind::Failed, too_slow);
        CurlRequest request;
        request.url = url.toEncoded().toStdString();
        request.headers = headers_;
        // The flag, not an empty trusted_pem, records that the certificates were read, so an empty
        // result is not asked for again on the next hop.
        if (is_secure(url) && !trusted_read) {
            trusted_pem = added_trusted_certificates();
            trusted_read = true;
        }
        request.trusted_pem = trusted_pem;
        request.max_bytes = limits_.max_bytes;
        request.timeout_ms = static_cast<long>(left);
        CurlAnswer got = perform_curl_request(multi_, request, cancelled_);
        switch (got.kind) {
        case CurlAnswer::Kind::Cancelled:
            // This empty answer goes nowhere: cancelled_ is never reset, so run() drops it.
            return {};
        case CurlAnswer::Kind::TimedOut:
            return ended(Answer::Kind::Failed, too_slow);
        case CurlAnswer::Kind::TooBig:
            return ended(Answer::Kind::TooBig, {});
        case CurlAnswer::Kind::Failed:
            return ended(Answer::Kind::Failed, "Failed: " + got.problem);
        case CurlAnswer::Kind::Redirect: {
            Answer refused;
            QUrl target;
            // Fills target when it returns true and refused when it returns false. The limit is
            // checked after it, so a forbidden target is reported as such even on the last hop.
            if (!follow(url, got.location, target, refused))
                return refused;
            // With a limit of 2 there are at most three requests: a redirect in the third round
            // finds redirects at 2 and ends the download.
            if (redirects >= limits_.max_redirects)
                return ended(Answer::Kind::Failed,
                             "Failed: more than " + std::to_string(limits_.max_redirects) + " redirects");
            url = target;
            // Continues the for loop with the new address, while the break under Whole leaves just
            // the switch and goes on to the answer below.
            continue;
        }
        case CurlAnswer::Kind::Whole:
            break;
        }
        Answer answer;
        answer.kind = Answer::Kind::Whole;
        answer.status = got.status;
        answer.reason = std::move(got.reason);
        answer.etag = std::move(got.etag);
        answer.last_modified = std::move(got.last_modified);
        answer.body = std::move(got.body);
        return answer;
    }
}

bool HttpGet::follow(const QUrl& from, const std::string& location, QUrl& target, Answer& answer) const
{
    // Resolved against the address that redirected, not the first one, so a relative Location
    // works after a change of host.
    target = from.resolved(QUrl(QString::fromStdString(location)));
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || scheme.isEmpty()) {
        answer = ended(Answer::Kind::Failed, "Failed: the server redirected to an address that is not valid");
        return false;
    }
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        answer = ended(Answer::Kind::Refused, "Refused: the server redirected to " + printable(scheme) +
                                                  ":; only redirects to http and https are followed");
        return false;
    }
    // Compares with the previous hop: http to https is allowed, and from then on the chain has to
    // stay on https.
    if (is_secure(from) && scheme == QLatin1String("http")) {
        answer = ended(Answer::Kind::Refused, "Refused: the server redirected from https to http");
        return false;
    }
    if (target.host().isEmpty()) {
        answer = ended(Answer::Kind::Failed, "Failed: the server redirected to an address that is not valid");
        return false;
    }
    // Like the first address, the next one loses its user name, password and fragment before it is
    // requested.
    target = target.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
    return true;
}

}  // namespace corvane
