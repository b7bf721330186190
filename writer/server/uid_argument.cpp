// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "writer/server/uid_argument.h"

#include <limits>

namespace corvane::writer {

namespace {

// Turns the first argument after "--server" into the id of the user the helper will serve, or into
// a refusal message. parse_uid does the strict digit parsing, and parse_window_uid applies it to
// both the argument and pkexec's report.
std::optional<uid_t> parse_uid(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    // (uid_t)-1 is not a user: chown and setuid read it as "leave unchanged".
    constexpr unsigned long long largest = std::numeric_limits<uid_t>::max() - 1ull;
    unsigned long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Testing after every digit stops long input before value can wrap. With a 32-bit uid_t,
        // 4294967294 passes and 4294967295 is refused.
        if (value > largest)
            return std::nullopt;
    }
    return static_cast<uid_t>(value);
}

}  // namespace

WindowUid parse_window_uid(const std::vector<std::string>& args, const char* pkexec_uid)
{
    if (args.empty())
        return {std::nullopt, "the window user's id is missing after --server"};
    const std::optional<uid_t> uid = parse_uid(args.front());
    if (!uid)
        return {std::nullopt, "'" + args.front() + "' is not a user id"};
    // An unparsable pkexec_uid gives an empty optional, which never equals the parsed uid, so it
    // is refused as well.
    if (pkexec_uid != nullptr && parse_uid(pkexec_uid) != uid)
        return {std::nullopt, "user id " + args.front() + " is not the user who started the helper (" +
                                  std::string(pkexec_uid) + ")"};
    return {uid, {}};
}

}  // namespace corvane::writer
