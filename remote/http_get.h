// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "remote/remote_fetcher.h"

#include <curl/curl.h>

#include <QUrl>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace corvane {

// One GET of a list, http or https (the certificate checked against the system's), following redirects
// to http and https within the limit and never from https to http, all within the time limit. libcurl
// reads the answer: it counts the body against the size cap as it arrives and tells a body that ended as
// its framing says (the last chunk, the whole Content-Length) from one that was cut short.
//
// Each download is one blocking transfer on a thread of its own. That keeps the steps (request, check
// the redirect, request again) in plain order, lets several downloads run at once without driving curl's
// sockets from the worker's event loop, and costs a thread per running download, of which there are a
// few. Each has a multi handle of its own only so that cancel() can wake its wait at once.
class HttpGet {
public:
    struct Answer {
        enum class Kind { Whole, TooBig, Refused, Failed };
        Kind kind = Kind::Failed;
        std::string message;  // Refused / Failed: the whole line for the bar
        int status = 0;       // Whole: the final answer's status
        std::string reason;
        std::string etag;
        std::string last_modified;
        std::string body;  // Whole with a 2xx status: every byte of the body
    };
    // Called once, on the download's thread, unless the download was cancelled first.
    using Finished = std::function<void(Answer)>;

    // headers: "Name: value".
    HttpGet(const QUrl& url, std::vector<std::string> headers, const FetchLimits& limits);
    // Cancels the download and waits for its thread: finished is not called after this.
    ~HttpGet();
    HttpGet(const HttpGet&) = delete;
    HttpGet& operator=(const HttpGet&) = delete;

    void start(Finished finished);
    // Ends the download soon, without an answer; safe from any thread.
    void cancel();

private:
    void run();
    Answer download();
    // The next address to ask, or an answer that ends the download.
    bool follow(const QUrl& from, const std::string& location, QUrl& target, Answer& answer) const;

    QUrl url_;
    std::vector<std::string> headers_;
    FetchLimits limits_;
    Finished finished_;
    CURLM* multi_ = nullptr;
    std::atomic<bool> cancelled_{false};
    std::thread thread_;
};

}  // namespace corvane
