// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "writer/client/helper_launcher.h"
#include "writer/client/process_environment.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace corvane::writer {

namespace {

void close_fd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// One pipe for the child's standard output and error, so its lines keep their order. Both ends stay
// out of any other child. The write end is non-blocking: a helper whose window has stopped reading
// must lose its output rather than stall on it.
int open_output_pipe(int ends[2])
{
    if (::pipe(ends) != 0)
        return errno;
    for (int i = 0; i < 2; ++i) {
        ::fcntl(ends[i], F_SETFD, FD_CLOEXEC);
        ::fcntl(ends[i], F_SETFL, ::fcntl(ends[i], F_GETFL) | O_NONBLOCK);
    }
    return 0;
}

LaunchRoute route_of(const std::vector<std::string>& command, const std::string& executable_path)
{
    if (command.front() == executable_path)
        return LaunchRoute::direct;
    return command.front() == "osascript" ? LaunchRoute::osascript : LaunchRoute::pkexec;
}

}  // namespace

ElevatedLauncher::ElevatedLauncher(std::string executable_path, uid_t window_uid,
                                   std::vector<std::string> direct_environment)
    : executable_path_(std::move(executable_path)),
      window_uid_(window_uid),
      direct_environment_(std::move(direct_environment))
{}

ElevatedLauncher::~ElevatedLauncher()
{
    close_output();
    // A launcher still running is adopted by init once the window process ends, which reaps it.
    if (child_ > 0)
        ::waitpid(child_, nullptr, WNOHANG);
}

std::vector<std::string> ElevatedLauncher::helper_environment()
{
    std::string home = "/root";
    if (const passwd* root = ::getpwuid(0); root != nullptr && root->pw_dir != nullptr && root->pw_dir[0] == '/')
        home = root->pw_dir;
    return {"PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin", "HOME=" + home, "USER=root",
            "LOGNAME=root", "SHELL=/bin/sh"};
}

LaunchResult ElevatedLauncher::launch()
{
    if (child_ > 0) {
        if (::waitpid(child_, nullptr, WNOHANG) == 0)
            return LaunchResult::failure("the helper's launcher from the last attempt is still running");
        child_ = -1;
    }
    close_output();
    output_.clear();

    const std::vector<std::string> command = helper_launch_command(executable_path_, window_uid_);
    const LaunchRoute route = route_of(command, executable_path_);
    if (route == LaunchRoute::pkexec) {
        // pkexec would run, as root, whatever file stands at this path when the password is typed.
        if (std::optional<std::string> reason = not_root_only_reason(executable_path_))
            return {LaunchResult::Kind::needs_installed_helper, route, std::move(*reason)};
    }

    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : direct_environment_)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    int out_pipe[2] = {-1, -1};
    if (const int error = open_output_pipe(out_pipe); error != 0)
        return LaunchResult::failure("cannot start " + command.front() + ": " + errno_description(error));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDERR_FILENO);
    pid_t child = -1;
    // The direct route names the executable by its full path and searches nothing; the prompts are
    // found on the window's PATH and clean up their environment themselves.
    const int error = route == LaunchRoute::direct
                          ? ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data())
                          : ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), process_environment());
    posix_spawn_file_actions_destroy(&actions);

    close_fd(out_pipe[1]);
    if (error != 0) {
        close_fd(out_pipe[0]);
        return LaunchResult::failure("cannot start " + command.front() + ": " + errno_description(error));
    }
    child_ = child;
    route_ = route;
    output_pipe_ = out_pipe[0];
    return LaunchResult::started(route);
}

void ElevatedLauncher::read_output()
{
    if (output_pipe_ < 0)
        return;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(output_pipe_, buffer, sizeof buffer);
        if (count > 0) {
            output_.append(buffer, std::size_t(count));
            if (output_.size() > OUTPUT_LIMIT)
                output_.erase(0, output_.size() - OUTPUT_LIMIT);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        // End of file: every writer has gone, so nothing more can arrive.
        if (count == 0)
            close_output();
        return;
    }
}

void ElevatedLauncher::close_output()
{
    close_fd(output_pipe_);
}

std::optional<LauncherExit> ElevatedLauncher::poll_exit()
{
    if (child_ <= 0)
        return std::nullopt;
    read_output();
    int status = 0;
    pid_t reaped = -1;
    do
        reaped = ::waitpid(child_, &status, WNOHANG);
    while (reaped < 0 && errno == EINTR);
    if (reaped == 0)
        return std::nullopt;

    LauncherExit exit;
    exit.route = route_;
    if (reaped == child_ && WIFSIGNALED(status)) {
        exit.signalled = true;
        exit.code = WTERMSIG(status);
    } else if (reaped == child_) {
        exit.code = WEXITSTATUS(status);
    } else {
        // Reaped elsewhere: nothing is known of how it ended.
        exit.code = -1;
    }
    // What the child wrote just before it ended is already in the pipe; a grandchild that still holds
    // the write end open must not make the window wait.
    read_output();
    close_output();
    exit.output = std::move(output_);
    output_.clear();
    child_ = -1;
    return exit;
}

}  // namespace corvane::writer
