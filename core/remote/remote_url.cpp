// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/remote/remote_url.h"

namespace corvane {

namespace {

// Folds ASCII letters only, so the result does not depend on the locale.
std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

std::string remote_url_problem(std::string_view url)
{
    if (url.empty())
        return "the URL is empty";
    for (char c : url) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F)
            return "the URL holds a blank or a control character";
    }
    const std::size_t colon = url.find("://");
    if (colon == std::string_view::npos)
        return "the URL needs a scheme: http://, https:// or file://";
    const std::string scheme = lower(url.substr(0, colon));
    if (scheme != "http" && scheme != "https" && scheme != "file")
        return "only http, https and file URLs are fetched, not " + scheme;
    std::string_view rest = url.substr(colon + 3);
    // When no delimiter follows, find_first_of gives npos and the authority is all of rest.
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos && authority.substr(0, at).find(':') != std::string_view::npos)
        return "the URL carries a password, which would be stored in the clear; use a URL without one";
    const std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
    if (scheme == "file") {
        if (!host.empty() && lower(host) != "localhost")
            return "a file URL names a file on this computer (file:///path), not on " + std::string(host);
        if (rest.size() == authority.size())
            return "the file URL names no file";
    } else if (host.empty() || host.front() == ':') {
        return "the URL names no host";
    }
    return {};
}

}  // namespace corvane
