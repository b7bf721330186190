// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <sys/types.h>

namespace corvane::cli {

// A polkit text agent (pkttyagent) registered for this process while it starts the helper through
// pkexec, so the password is asked on this process's terminal. pkexec asks polkit on behalf of its
// caller and uses the agent registered for it; without one, pkexec 122 runs a terminal prompt of its
// own, which takes the password and then fails ("No session for cookie"). Without a controlling
// terminal nothing is started, and a desktop agent asks, if there is one.
class TerminalAgent {
public:
    enum class Standing {
        // polkit asks through the login session's own agent (the desktop's) when one is registered,
        // through this one otherwise.
        behind_desktop,
        // polkit asks through this one whatever else is registered: for a caller outside any login
        // session, for which polkit passes over an agent standing behind the desktop.
        first,
    };

    TerminalAgent() = default;
    ~TerminalAgent() { stop(); }
    TerminalAgent(const TerminalAgent&) = delete;
    TerminalAgent& operator=(const TerminalAgent&) = delete;

    // Ends any agent this one runs, starts a new one and returns once polkit has registered it, or
    // once it is clear that it will not (no terminal, no pkttyagent, no polkit): pkexec then does
    // without it.
    void start(Standing standing);
    void stop();
    bool registered() const { return pid_ > 0; }
    Standing standing() const { return standing_; }

private:
    pid_t pid_ = -1;
    Standing standing_ = Standing::behind_desktop;
};

}  // namespace corvane::cli
