// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "writer/client/one_shot_writer.h"

#include "writer/client/helper_exchange.h"
#include "writer/protocol/protocol.h"
#include "writer/protocol/unique_fd.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

namespace corvane::writer {

namespace {

using Clock = std::chrono::steady_clock;

// An answer line is short; more than this is not an answer.
constexpr std::size_t MAX_ANSWER_BYTES = 4096;

struct Pipe {
    UniqueFd read_end;
    UniqueFd write_end;
};

// Both ends stay out of every other child (close-on-exec); the child's own end is duplicated onto its
// standard descriptor, which clears the flag there.
int open_pipe(Pipe& pipe)
{
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return errno;
    pipe.read_end.reset(ends[0]);
    pipe.write_end.reset(ends[1]);
    return 0;
}

SendResult failed(std::string description)
{
    return std::unexpected(SendError{SendError::Kind::failed, std::move(description)});
}

// The whole frame, blocking. A helper that has ended (it refused the header, or was killed) closes
// its end: what is left is not sent, and its answer or its end tells why.
void send_frame(int fd, std::string_view text)
{
    const std::string header = frame_header(text.size());
    const std::string_view parts[] = {header, text, FRAME_TRAILER};
    for (std::string_view part : parts) {
        while (!part.empty()) {
            const ssize_t written = ::write(fd, part.data(), part.size());
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return;
            part.remove_prefix(static_cast<std::size_t>(written));
        }
    }
}

// Reads fd until its end, at most limit bytes, until the deadline. False when the deadline passed.
bool read_until_end(int fd, std::string& bytes, std::size_t limit, Clock::time_point end)
{
    char buffer[4096];
    for (;;) {
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
        if (remaining <= 0)
            return false;
        pollfd watched{fd, POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(remaining));
        if (ready < 0 && errno != EINTR)
            return true;
        if (ready <= 0)
            continue;
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return true;
        bytes.append(buffer, static_cast<std::size_t>(count));
        if (bytes.size() > limit)
            bytes.erase(0, bytes.size() - limit);
    }
}

LauncherExit wait_for_exit(pid_t child, std::string output)
{
    int status = 0;
    pid_t reaped = -1;
    do
        reaped = ::waitpid(child, &status, 0);
    while (reaped < 0 && errno == EINTR);
    LauncherExit exit;
    exit.route = LaunchRoute::direct;
    exit.output = std::move(output);
    if (reaped != child)
        exit.code = -1;
    else if (WIFSIGNALED(status))
        exit = {LaunchRoute::direct, true, WTERMSIG(status), std::move(exit.output)};
    else
        exit.code = WEXITSTATUS(status);
    return exit;
}

// What the answer line says, or nothing when it is not one.
std::optional<SendResult> read_answer(const std::string& output, std::size_t text_bytes)
{
    Answer answer;
    if (output.empty() || !parse_answer(output.substr(0, output.find('\n')), answer))
        return std::nullopt;
    switch (answer.kind) {
    case Answer::Kind::written:
        return SendResult{};
    case Answer::Kind::refused:
        return std::unexpected(SendError{SendError::Kind::refused, answer.reason});
    case Answer::Kind::too_large:
        return std::unexpected(
            SendError{SendError::Kind::refused,
                      too_large_description(text_bytes, std::strtoull(answer.reason.c_str(), nullptr, 10))});
    }
    return std::nullopt;
}

// A helper that ended without an answer: how it ended, and what it said last.
SendResult no_answer(const LauncherExit& exit)
{
    const LauncherEnd end = classify_launcher_exit(exit);
    std::string description = "the helper " + launcher_exit_words(exit) + " without an answer";
    if (!end.detail.empty())
        description += " (" + end.detail + ")";
    return failed(std::move(description));
}

}  // namespace

SendResult write_through_helper(const std::string& executable_path, std::string_view text,
                                std::chrono::milliseconds deadline, const std::vector<std::string>& environment)
{
    if (text.size() > MAX_MESSAGE_BYTES)
        return std::unexpected(
            SendError{SendError::Kind::refused, too_large_description(text.size(), MAX_MESSAGE_BYTES)});
    const Clock::time_point end = Clock::now() + deadline;

    Pipe input, answer, log;
    for (Pipe* pipe : {&input, &answer, &log})
        if (const int error = open_pipe(*pipe); error != 0)
            return failed("cannot start the helper: " + errno_description(error));
    // A helper with much to say loses the rest rather than stall before it has read the text.
    ::fcntl(log.write_end.get(), F_SETFL, ::fcntl(log.write_end.get(), F_GETFL) | O_NONBLOCK);

    std::vector<char*> argv = {const_cast<char*>(executable_path.c_str()), const_cast<char*>(WRITE_SWITCH.data()),
                               nullptr};
    std::vector<char*> envp;
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input.read_end.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, answer.write_end.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, log.write_end.get(), STDERR_FILENO);
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    input.read_end.reset();
    answer.write_end.reset();
    log.write_end.reset();
    if (spawned != 0)
        return failed("cannot start " + executable_path + ": " + errno_description(spawned));

    send_frame(input.write_end.get(), text);
    input.write_end.reset();  // the end of the frame's bytes: nothing more comes
    std::string reply;
    if (!read_until_end(answer.read_end.get(), reply, MAX_ANSWER_BYTES, end))
        return failed("the helper did not answer within " + std::to_string(deadline.count() / 1000) + " s");
    std::string said;
    (void)read_until_end(log.read_end.get(), said, HelperLauncher::OUTPUT_LIMIT, end);
    const LauncherExit exit = wait_for_exit(child, std::move(said));
    if (std::optional<SendResult> answered = read_answer(reply, text.size()))
        return *answered;
    return no_answer(exit);
}

}  // namespace corvane::writer
