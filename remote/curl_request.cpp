// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "remote/curl_request.h"

#include "remote/server_text.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace corvane {

namespace {

// The status line and headers together (and, apart, a chunked body's trailer): far more than any list
// server sends, and small enough that a server sending an endless head is stopped early.
constexpr std::size_t MAX_HEAD_BYTES = 64 * 1024;

constexpr const char* CUT_SHORT = "the download was cut short";

bool is_redirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trim_blanks(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

// Transfer-Encoding: the body can be read when chunked is the last coding and every other one is
// identity (which changes nothing); curl would hand any other coding on undecoded.
bool only_chunked(std::string_view value)
{
    bool chunked_last = false;
    while (!value.empty()) {
        const std::size_t comma = value.find(',');
        const std::string coding = lower(trim_blanks(value.substr(0, comma)));
        chunked_last = coding == "chunked";
        if (!chunked_last && coding != "identity")
            return false;
        value.remove_prefix(comma == std::string_view::npos ? value.size() : comma + 1);
    }
    return chunked_last;
}

// Content-Length: one decimal number, possibly repeated ("12, 12") by a careless proxy. curl reads the
// digits it starts with and ignores the rest, which would leave the body's end a guess.
bool valid_content_length(std::string_view value)
{
    std::string_view first;
    while (true) {
        const std::size_t comma = value.find(',');
        const std::string_view part = trim_blanks(value.substr(0, comma));
        const auto digit = [](char c) { return c >= '0' && c <= '9'; };
        if (part.empty() || part.size() > 18 || !std::all_of(part.begin(), part.end(), digit))
            return false;
        if (first.empty())
            first = part;
        else if (part != first)
            return false;
        if (comma == std::string_view::npos)
            return true;
        value.remove_prefix(comma + 1);
    }
}

// The value of a header of the answer being read, several of one name joined with ", ".
std::string header_value(CURL* easy, const char* name)
{
    curl_header* header = nullptr;
    if (curl_easy_header(easy, name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK)
        return {};
    std::string value = header->value;
    const std::size_t amount = header->amount;
    for (std::size_t i = 1; i < amount; ++i) {
        if (curl_easy_header(easy, name, i, CURLH_HEADER, -1, &header) == CURLHE_OK)
            value += std::string(", ") + header->value;
    }
    return value;
}

// What the callbacks of one transfer share.
struct Transfer {
    CURL* easy = nullptr;
    std::int64_t max_bytes = 0;
    CurlAnswer answer;
    bool stopped = false;  // a callback ended the transfer early; answer.kind says why
    bool head_done = false;
    bool chunked = false;
    std::size_t head_bytes = 0;

    // The callback's return value that ends the transfer.
    std::size_t stop(CurlAnswer::Kind kind, std::string problem = {})
    {
        stopped = true;
        answer.kind = kind;
        answer.problem = std::move(problem);
        return 0;
    }

    // The empty line after the headers: false once the transfer stopped here.
    bool head_ended()
    {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (status == 101) {
            stop(CurlAnswer::Kind::Failed, "the server switched to another protocol");
            return false;
        }
        if (status < 200)
            return true;  // an interim answer ("100 Continue"): the real one follows
        head_done = true;
        head_bytes = 0;  // from here on it counts the trailer
        answer.status = static_cast<int>(status);
        answer.etag = header_value(easy, "ETag");
        answer.last_modified = header_value(easy, "Last-Modified");
        if (is_redirect(status)) {
            answer.location = header_value(easy, "Location");
            if (!answer.location.empty()) {
                stop(CurlAnswer::Kind::Redirect);
                return false;
            }
        }
        // Of any other answer only the status is wanted, not its page.
        if (status > 299) {
            stop(CurlAnswer::Kind::Whole);
            return false;
        }
        if (const std::string coding = header_value(easy, "Transfer-Encoding"); !coding.empty()) {
            if (!only_chunked(coding)) {
                stop(CurlAnswer::Kind::Failed, "the server sent the list in a transfer coding other than chunked");
                return false;
            }
            chunked = true;
        } else if (const std::string length = header_value(easy, "Content-Length");
                   !length.empty() && !valid_content_length(length)) {
            stop(CurlAnswer::Kind::Failed, "the server's answer has a malformed Content-Length");
            return false;
        }
        // Checked here rather than by CURLOPT_MAXFILESIZE_LARGE, which would also stop the page of a
        // 404 or a redirect that only declares a large length, and name the wrong problem.
        curl_off_t declared = -1;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
        if (declared > max_bytes) {
            stop(CurlAnswer::Kind::TooBig);
            return false;
        }
        // Room for the whole body at once: a growing body is never copied into a larger buffer (which
        // held both for a moment), and the pages of the room not filled are never touched.
        answer.body.reserve(static_cast<std::size_t>(declared >= 0 ? declared : max_bytes));
        return true;
    }
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    transfer.head_bytes += length;
    if (transfer.head_bytes > MAX_HEAD_BYTES)
        return transfer.stop(CurlAnswer::Kind::Failed, "the server's answer has a head larger than " +
                                                           std::to_string(MAX_HEAD_BYTES / 1024) + " KiB");
    std::string_view line(data, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (transfer.head_done)
        return length;  // a trailer field: nothing the list needs
    if (line.substr(0, 5) == "HTTP/") {
        // "HTTP/1.1 404 Not Found": curl keeps the code, not the phrase after it.
        const std::size_t code = line.find(' ');
        const std::size_t phrase = code == std::string_view::npos ? code : line.find(' ', code + 1);
        transfer.answer.reason =
            phrase == std::string_view::npos ? std::string() : std::string(trim_blanks(line.substr(phrase + 1)));
        return length;
    }
    if (!line.empty())
        return length;
    return transfer.head_ended() ? length : 0;
}

// Counts every byte of the body against the cap as it arrives, and keeps no byte past it.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    if (static_cast<std::int64_t>(transfer.answer.body.size() + length) > transfer.max_bytes)
        return transfer.stop(CurlAnswer::Kind::TooBig);
    transfer.answer.body.append(data, length);
    return length;
}

bool is_tls_refusal(CURLcode result)
{
    switch (result) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return true;
    default:
        return false;
    }
}

// Why a transfer that curl ended with result failed, as the end of a sentence.
std::string problem_of(CURLcode result, const char* error_text, const Transfer& transfer)
{
    const std::string detail =
        printable(QString::fromUtf8(*error_text != '\0' ? error_text : curl_easy_strerror(result)));
    switch (result) {
    case CURLE_PARTIAL_FILE: {
        curl_off_t declared = -1;
        curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
        if (declared >= 0)
            return std::string(CUT_SHORT) + ": " + std::to_string(transfer.answer.body.size()) + " of " +
                   std::to_string(declared) + " bytes came";
        return std::string(CUT_SHORT) + ": the connection closed before the end of the list";
    }
    case CURLE_RECV_ERROR:
        // curl tells a broken chunk framing from a failed read only in its text: "Malformed encoding"
        // when a chunk's data does not end where its size said, a hex digit problem for the size line.
        if (transfer.chunked && detail.find("chunk") != std::string::npos) {
            if (detail.find("Malformed encoding") != std::string::npos)
                return std::string(CUT_SHORT) + " by a chunk longer than its size";
            return std::string(CUT_SHORT) + " by a malformed chunk size";
        }
        return detail;
    case CURLE_COULDNT_CONNECT: {
        // curl's own text names the address but not why; the system's reason is what the user can act on.
        long os_error = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_OS_ERRNO, &os_error);
        return os_error != 0 ? std::string(std::strerror(static_cast<int>(os_error))) : detail;
    }
    case CURLE_GOT_NOTHING:
        return "the server closed the connection without answering";
    case CURLE_UNSUPPORTED_PROTOCOL:  // what curl says of an answer without a status line
        return "the server's answer is not HTTP";
    case CURLE_WEIRD_SERVER_REPLY:
        return "the server's answer is malformed (" + detail + ")";
    default:
        if (is_tls_refusal(result))
            return "the secure connection was refused (" + detail + ")";
        return detail;
    }
}

}  // namespace

CurlAnswer perform_curl_request(CURLM* multi, const CurlRequest& request, const std::atomic<bool>& cancelled)
{
    CurlAnswer failed;
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
        failed.problem = "the download could not be started";
        return failed;
    }
    curl_slist* headers = nullptr;
    for (const std::string& header : request.headers)
        headers = curl_slist_append(headers, header.c_str());
    char error_text[CURL_ERROR_SIZE] = {};
    Transfer transfer;
    transfer.easy = easy;
    transfer.max_bytes = request.max_bytes;

    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed by the caller, which checks each target against its own rules.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, std::max(request.timeout_ms, 1L));
    // Connections go straight to the server, as they always have, whatever proxy the environment names.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    if (!request.trusted_pem.empty()) {
        // Takes the place of curl's CA bundle file but not of its CA folder (Debian's curl: /etc/ssl/certs,
        // which holds the same certificates), so the system's certificates stay trusted.
        curl_blob blob{const_cast<char*>(request.trusted_pem.data()), request.trusted_pem.size(), CURL_BLOB_COPY};
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    }

    CURLcode result = CURLE_OK;
    bool done = false;
    if (curl_multi_add_handle(multi, easy) == CURLM_OK) {
        while (!cancelled.load()) {
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK || running == 0)
                break;
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                result = message->data.result;
                done = true;
            }
        }
        curl_multi_remove_handle(multi, easy);
    }

    CurlAnswer answer;
    if (!done) {
        answer.kind = cancelled.load() ? CurlAnswer::Kind::Cancelled : CurlAnswer::Kind::Failed;
        answer.problem = "the download could not be started";
    } else if (transfer.stopped || result == CURLE_OK) {
        answer = std::move(transfer.answer);
        if (!transfer.stopped)
            answer.kind = CurlAnswer::Kind::Whole;
    } else if (result == CURLE_OPERATION_TIMEDOUT) {
        answer.kind = CurlAnswer::Kind::TimedOut;
    } else {
        answer.kind = CurlAnswer::Kind::Failed;
        answer.problem = problem_of(result, error_text, transfer);
    }
    if (answer.kind != CurlAnswer::Kind::Whole || answer.status < 200 || answer.status > 299)
        answer.body = {};
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    return answer;
}

}  // namespace corvane
