// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/terminal_agent.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace corvane::cli {

namespace {

// The descriptor pkttyagent closes once polkit has registered it.
constexpr int NOTIFY_FD = 3;
// Registering is one call to the system bus; a bus that does not answer must not hold the command.
constexpr std::chrono::milliseconds REGISTRATION_DEADLINE{10000};
// Above the standard descriptors and NOTIFY_FD, so no dup2 in the child lands on its own source.
constexpr int FIRST_FREE_FD = 10;

int moved_up(int fd)
{
    if (fd < 0)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, FIRST_FREE_FD);
    ::close(fd);
    return moved;
}

void reap(pid_t pid)
{
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
}

// True once the other end of the pipe is closed: pkttyagent has registered, or has ended.
bool closed_in_time(int fd)
{
    const auto deadline = std::chrono::steady_clock::now() + REGISTRATION_DEADLINE;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd watched{fd, POLLIN, 0};
        const int ready = ::poll(&watched, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char byte = 0;
        const ssize_t count = ::read(fd, &byte, 1);
        if (count == 0)
            return true;
        if (count < 0 && errno != EINTR)
            return false;
    }
}

}  // namespace

void TerminalAgent::start(Standing standing)
{
    stop();
    standing_ = standing;
    // The agent asks on the controlling terminal, whatever the standard streams are redirected to.
    const int terminal = moved_up(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (terminal < 0)
        return;
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        ::close(terminal);
        return;
    }
    const int notify = moved_up(ends[1]);

    // This process is alive throughout, so its id cannot stand for another process meanwhile.
    std::vector<std::string> words = {"pkttyagent", "--process", std::to_string(::getpid()), "--notify-fd",
                                      std::to_string(NOTIFY_FD)};
    if (standing == Standing::behind_desktop)
        words.emplace_back("--fallback");
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // Its prompt and its complaints (a wrong password) belong on the terminal, not in this command's
    // standard error, which scripts read.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_adddup2(&actions, terminal, standard);
    if (notify >= 0)
        posix_spawn_file_actions_adddup2(&actions, notify, NOTIFY_FD);
    pid_t child = -1;
    const int error =
        notify < 0 ? EMFILE : ::posix_spawnp(&child, "pkttyagent", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(terminal);
    if (notify >= 0)
        ::close(notify);
    if (error != 0) {
        ::close(ends[0]);
        return;
    }

    const bool closed = closed_in_time(ends[0]);
    ::close(ends[0]);
    if (closed && ::waitpid(child, nullptr, WNOHANG) == 0) {
        pid_ = child;
        return;
    }
    // It could not register (its reason is on the terminal) or did not say so in time.
    ::kill(child, SIGTERM);
    reap(child);
}

void TerminalAgent::stop()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    reap(pid_);
    pid_ = -1;
}

}  // namespace corvane::cli
