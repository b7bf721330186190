#include "helper_launcher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

extern char** environ;

namespace corvane::writer {

namespace {

// A pipe whose ends both stay out of any other child. The write end is non-blocking: nobody reads
// the pipe, and a helper that has filled it must lose its output rather than stall on it.
int open_output_pipe(int ends[2])
{
    if (::pipe(ends) != 0)
        return errno;
    for (int i = 0; i < 2; ++i)
        ::fcntl(ends[i], F_SETFD, FD_CLOEXEC);
    ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    return 0;
}

void close_fd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

}  // namespace

ElevatedLauncher::ElevatedLauncher(std::string executable_path, uid_t window_uid)
    : executable_path_(std::move(executable_path)), window_uid_(window_uid)
{
}

ElevatedLauncher::~ElevatedLauncher()
{
    close_fd(stdout_pipe_);
    close_fd(stderr_pipe_);
    // A launcher still running is adopted by init once the window process ends, which reaps it.
    if (child_ > 0)
        ::waitpid(child_, nullptr, WNOHANG);
}

Status ElevatedLauncher::launch()
{
    if (child_ > 0 && ::waitpid(child_, nullptr, WNOHANG) == child_)
        child_ = -1;
    close_fd(stdout_pipe_);
    close_fd(stderr_pipe_);

    const std::vector<std::string> command = helper_launch_command(executable_path_, window_uid_);
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    int out_pipe[2] = {-1, -1};
    int err_pipe[2] = {-1, -1};
    if (const int error = open_output_pipe(out_pipe); error != 0)
        return Status::failure("cannot start " + command.front() + ": " + errno_description(error));
    if (const int error = open_output_pipe(err_pipe); error != 0) {
        close_fd(out_pipe[0]);
        close_fd(out_pipe[1]);
        return Status::failure("cannot start " + command.front() + ": " + errno_description(error));
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
    pid_t child = -1;
    const int error = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);

    close_fd(out_pipe[1]);
    close_fd(err_pipe[1]);
    if (error != 0) {
        close_fd(out_pipe[0]);
        close_fd(err_pipe[0]);
        return Status::failure("cannot start " + command.front() + ": " + errno_description(error));
    }
    child_ = child;
    stdout_pipe_ = out_pipe[0];
    stderr_pipe_ = err_pipe[0];
    return Status::success();
}

}  // namespace corvane::writer
