// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

// One GET to one address, no redirect followed.
struct CurlRequest {
    std::string url;                   // http or https, encoded
    std::vector<std::string> headers;  // "Name: value"
    std::string trusted_pem;           // certificates trusted besides the system's
    std::int64_t max_bytes = 0;        // of a 2xx answer's body, counted as it arrives
    long timeout_ms = 0;
};

// What that request came to.
struct CurlAnswer {
    enum class Kind { Whole, Redirect, TooBig, Failed, TimedOut, Cancelled };
    Kind kind = Kind::Failed;
    std::string problem;   // Failed: the end of a sentence ("the download was cut short ...")
    int status = 0;        // Whole, Redirect
    std::string reason;    // the status line's phrase
    std::string location;  // Redirect: the Location header as sent
    std::string etag;
    std::string last_modified;
    std::string body;  // Whole with a 2xx status: every byte of the body
};

// Performs request on multi (which holds nothing else) on the calling thread, until the answer is in,
// the time is up or cancelled is set; whoever sets it then calls curl_multi_wakeup(multi), so the
// wait ends at once rather than at curl's next look at the clock. Only a 2xx answer's body is read:
// of any other only the status and headers count. curl_global_init must have run.
CurlAnswer perform_curl_request(CURLM* multi, const CurlRequest& request, const std::atomic<bool>& cancelled);

}  // namespace corvane
