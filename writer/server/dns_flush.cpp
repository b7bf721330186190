// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "writer/server/dns_flush.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>
#include <string_view>
#include <thread>

namespace corvane::writer {

namespace {

// Searched from first to last, so a program in /usr/local wins over one of the same name in
// /usr/bin.
constexpr std::array<std::string_view, 6> SYSTEM_PROGRAM_DIRS = {"/usr/local/sbin", "/usr/local/bin", "/usr/sbin",
                                                                 "/usr/bin",        "/sbin",          "/bin"};

// Gives the full path of an executable, or nothing. A name with a slash is taken as it stands and
// never searched for.
std::optional<std::string> find_program(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0 ? std::optional<std::string>(name) : std::nullopt;
    for (const std::string_view dir : SYSTEM_PROGRAM_DIRS) {
        std::string candidate(dir);
        candidate += '/';
        candidate += name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

// Starts the program, then polls for its end until the deadline; a command still running by then
// is killed. The caller gets no result in either case.
void run_and_wait(const std::string& program, const CommandLine& command, std::chrono::milliseconds deadline)
{
    std::vector<char*> argv;
    // The pointers refer to the strings in command, which must stay unchanged until the spawn
    // returns.
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    // The helper's own environment came from whoever started it; the commands get a fixed one.
    std::string path_variable = "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
    std::array<char*, 2> environment = {path_variable.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Its own process group, so that a hung command and whatever it started end together.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // With the flag set, group 0 below means a new group numbered like the child's own pid, which
    // is why kill can address it as -child.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t child = -1;
    // posix_spawn, unlike posix_spawnp, does no PATH search of its own: the file found by
    // find_program is the one that runs.
    const int error = ::posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environment.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return;
    // A flush that hangs must not stop the helper from serving the next text.
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        // WNOHANG returns 0 while the child still runs, which falls through to the deadline check
        // and the short sleep.
        const pid_t done = ::waitpid(child, nullptr, WNOHANG);
        // An error other than EINTR means there is no child left to wait for, so polling on would
        // be pointless.
        if (done == child || (done < 0 && errno != EINTR))
            return;
        if (std::chrono::steady_clock::now() >= end)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(-child, SIGKILL);
    ::kill(child, SIGKILL);
    // Collects the killed child, which would otherwise stay behind as a zombie for as long as the
    // helper lives.
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {}
}

}  // namespace

// The deadline applies to each command separately: two hung commands with 1000 ms each hold the
// caller for about 2 seconds.
void run_flush_commands(const std::vector<CommandLine>& commands, std::chrono::milliseconds deadline)
{
    for (const CommandLine& command : commands) {
        if (command.empty())
            continue;
        if (const std::optional<std::string> program = find_program(command.front()))
            run_and_wait(*program, command, deadline);
    }
}

}  // namespace corvane::writer
