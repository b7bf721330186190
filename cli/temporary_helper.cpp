// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/temporary_helper.h"

#include "cli/launcher_failure.h"
#include "cli/sync.h"
#include "cli/terminal_agent.h"
#include "writer/client/helper_launcher.h"

#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

namespace corvane::cli {

namespace {

constexpr std::chrono::milliseconds POLL_INTERVAL{20};

// Waits until the helper answers on its socket (nothing) or the launcher ends first (how it ended).
std::optional<writer::LauncherExit> wait_for_helper(writer::HelperLauncher& launcher,
                                                    const writer::HelperClient& helper)
{
    for (;;) {
        if (std::optional<writer::LauncherExit> ended = launcher.poll_exit())
            return ended;
        if (helper.probe())
            return std::nullopt;
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
}

void wait_for_end(writer::HelperLauncher& launcher)
{
    while (!launcher.poll_exit())
        std::this_thread::sleep_for(POLL_INTERVAL);
}

}  // namespace

Status sync_through_temporary_helper(const std::string& helper_path, std::string_view text)
{
    // On a terminal the password is asked there, unless the desktop's own agent is there to ask.
    TerminalAgent agent;
    agent.start(TerminalAgent::Standing::behind_desktop);

    const writer::HelperClient helper = system_helper();
    writer::ElevatedLauncher launcher(helper_path, ::getuid());
    for (;;) {
        const writer::LaunchResult launched = launcher.launch();
        if (launched.kind == writer::LaunchResult::Kind::needs_installed_helper)
            return failure("there is no installed Corvane helper to start (" + launched.reason + ")");
        if (launched.kind != writer::LaunchResult::Kind::started)
            return failure(launched.reason);
        const std::optional<writer::LauncherExit> ended = wait_for_helper(launcher, helper);
        if (!ended)
            break;
        // Outside a login session polkit passes over an agent behind the desktop's, and pkexec gives up
        // before asking anything: the terminal agent then asks first, once.
        if (agent.registered() && agent.standing() == TerminalAgent::Standing::behind_desktop &&
            writer::classify_launcher_exit(*ended).kind == writer::LauncherEnd::Kind::agent_unused) {
            agent.start(TerminalAgent::Standing::first);
            continue;
        }
        return failure(launcher_failure_reason(*ended));
    }
    agent.stop();

    const Status sent = send_to_helper(helper, text);
    // The helper has answered for the text by now; the stop word ends it, and nobody is left running.
    helper.send_stop();
    wait_for_end(launcher);
    return sent;
}

}  // namespace corvane::cli
