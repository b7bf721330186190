// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/launcher_failure.h"

namespace corvane::cli {

namespace {

// Turns the way a launcher process ended into one message for the terminal.
// launcher_failure_reason lets classify_launcher_exit pick the kind, answers with a set sentence
// where the kind names the cause, and otherwise adds the exit words and any detail through
// with_detail.
std::string with_detail(std::string text, const std::string& detail)
{
    // Without a detail the message must not end in a bare colon.
    if (!detail.empty())
        text += ": " + detail;
    return text;
}

}  // namespace

std::string launcher_failure_reason(const writer::LauncherExit& exit)
{
    using Kind = writer::LauncherEnd::Kind;
    const writer::LauncherEnd end = writer::classify_launcher_exit(exit);
    switch (end.kind) {
    case Kind::stopped:
        return "the helper ended before it answered";
    case Kind::helper_reason:
        return "the helper stopped: " + end.detail;
    case Kind::dismissed:
        return "the administrator prompt was dismissed";
    case Kind::not_authorized:
        return "administrator rights were refused (not authorized)";
    case Kind::no_agent:
        return "no administrator prompt could be shown: no polkit authentication agent is running and there is "
               "no terminal to ask on (run it from a terminal, or start an agent)";
    // Only when corvanectl's own terminal agent could not be registered.
    case Kind::text_agent_fault:
        return "pkexec's own terminal prompt failed (No session for cookie): corvanectl asks on a terminal "
               "through pkttyagent (package polkitd); install it, or start an authentication agent";
    case Kind::agent_unused:
    case Kind::launcher_failed:
        return with_detail("pkexec could not start the helper (" + writer::launcher_exit_words(exit) + ")", end.detail);
    // Leads to the return below the switch, which also gives the function a result for a value no
    // case names. With no default label, a compiler can warn about a Kind added later.
    case Kind::ended:
        break;
    }
    return with_detail("the helper " + writer::launcher_exit_words(exit), end.detail);
}

}  // namespace corvane::cli
