// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/status.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace corvane::writer {

// How the launcher child was started, which decides what its exit status means.
enum class LaunchRoute {
    direct,     // the window is root: the child is the helper itself
    pkexec,     // pkexec asks for the administrator password, then becomes the helper
    osascript,  // osascript shows the administrator prompt and lives as long as the helper
};

// What launch() did.
struct LaunchResult {
    enum class Kind {
        started,                 // the launcher child runs; poll_exit() reports its end
        needs_installed_helper,  // not started: someone other than root could change the helper's file
        failed,                  // not started: the launcher program could not be run
    };
    Kind kind = Kind::started;
    LaunchRoute route = LaunchRoute::direct;
    // failed: what went wrong; needs_installed_helper: which file or folder others could change.
    std::string reason;

    static LaunchResult started(LaunchRoute route) { return {Kind::started, route, {}}; }
    static LaunchResult failure(std::string reason) { return {Kind::failed, LaunchRoute::direct, std::move(reason)}; }
    bool asks_for_password() const { return kind == Kind::started && route != LaunchRoute::direct; }
};

// How the launcher child ended, with the last of what it wrote.
struct LauncherExit {
    LaunchRoute route = LaunchRoute::direct;
    bool signalled = false;  // ended by a signal rather than by exiting
    int code = 0;            // the exit status, or the signal's number
    std::string output;      // its standard output and error as written, the last OUTPUT_LIMIT bytes
};

// Starts the helper with administrator rights. An interface so the window's tests can start a fake.
class HelperLauncher {
public:
    static constexpr std::size_t OUTPUT_LIMIT = 8192;

    virtual ~HelperLauncher() = default;
    // Starts the launcher child and returns without waiting for it. Refused while an earlier child
    // still runs.
    virtual LaunchResult launch() = 0;
    // Never blocks: collects what the child has written since the last call, and once it has ended,
    // reaps it and returns how it ended, once. Nothing while it runs or when none was started.
    virtual std::optional<LauncherExit> poll_exit() = 0;
};

// The shipped launcher: macOS runs `osascript -e <statement>`. On Linux a root window runs the
// helper directly, in a fixed environment of its own; any other window runs it through
// `pkexec <exe> --server <uid>`, with no shell in between, and only when the executable is one that
// nobody but root can change. The child's standard output and error go to one pipe, read by
// poll_exit().
class ElevatedLauncher final : public HelperLauncher {
public:
    ElevatedLauncher(std::string executable_path, uid_t window_uid,
                     std::vector<std::string> direct_environment = helper_environment());
    ~ElevatedLauncher() override;
    ElevatedLauncher(const ElevatedLauncher&) = delete;
    ElevatedLauncher& operator=(const ElevatedLauncher&) = delete;

    LaunchResult launch() override;
    std::optional<LauncherExit> poll_exit() override;

    // The environment of a helper started directly: whatever the window inherited (PKEXEC_UID from
    // a pkexec'd window, LD_PRELOAD, a user's PATH) stays out of the root process.
    static std::vector<std::string> helper_environment();

private:
    void read_output();
    void close_output();

    std::string executable_path_;
    uid_t window_uid_;
    std::vector<std::string> direct_environment_;
    pid_t child_ = -1;
    LaunchRoute route_ = LaunchRoute::direct;
    int output_pipe_ = -1;
    std::string output_;
};

// The path quoted for a POSIX shell: '...' with each ' written as '\''.
std::string shell_quote(std::string_view text);

// do shell script "<'exe' --server uid, with \ and " backslash-escaped>" with administrator privileges
std::string osascript_statement(std::string_view executable_path, uid_t window_uid);

// The argument list that starts the helper: the launcher program first, no shell involved.
std::vector<std::string> helper_launch_command(std::string_view executable_path, uid_t window_uid);

// The full path of the running executable.
std::string own_executable_path();

// Why someone other than root could change the file at path, or nothing when only root can: the
// file and every folder on its resolved path must belong to root and be writable by neither group
// nor others.
std::optional<std::string> not_root_only_reason(const std::string& path);

// What the end of a launcher child means, read from its exit status and what it wrote. One reading
// for the window and the command line; each words it in its own way.
struct LauncherEnd {
    enum class Kind {
        stopped,           // the helper ended normally
        helper_reason,     // the helper said why it stopped (its lines start with "Corvane helper: ")
        dismissed,         // the administrator prompt was dismissed or cancelled
        not_authorized,    // a wrong password, or polkit refused
        no_agent,          // no authentication agent could show the prompt
        text_agent_fault,  // pkexec's own terminal prompt took the password, then polkit lost the request
        agent_unused,      // an agent is registered for pkexec's caller, but polkit passed over it
        launcher_failed,   // pkexec or osascript could not start the helper for another reason
        ended,             // the helper ended by a signal or a failing exit status
    };
    Kind kind = Kind::stopped;
    // helper_reason: what the helper said; launcher_failed and ended: the last line written, if any.
    std::string detail;
};
LauncherEnd classify_launcher_exit(const LauncherExit& exit);

// "ended with exit status 4", "was ended by signal 9".
std::string launcher_exit_words(const LauncherExit& exit);

// The end of a launcher child in plain words, for the status bar.
std::string launcher_exit_text(const LauncherExit& exit);

}  // namespace corvane::writer
