// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "writer/server/one_shot_write.h"

#include "core/base/constants.h"
#include "writer/server/hosts_file_writer.h"
#include "writer/server/message_answer.h"
#include "writer/server/message_reader.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace corvane::writer {

namespace {

// The answer when answer_message owes none: nothing arrived, or reading failed.
Answer nothing_read(const ReadResult& read)
{
    if (!read && read.error().outcome == ReadOutcome::failed)
        return {Answer::Kind::refused,
                "cannot read the text: " + errno_description(read.error().error) + "; nothing was written"};
    return {Answer::Kind::refused, "no text arrived; nothing was written"};
}

void write_all(int fd, const std::string& bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;  // the sender has gone; the exit status still tells
        done += static_cast<std::size_t>(count);
    }
}

}  // namespace

int run_one_shot_write(const std::vector<std::string>& args, int input_fd, int answer_fd, const ServerPaths& paths,
                       const ServerOptions& options)
{
    // The sender may be gone before the answer: that must not end the helper in the middle of nothing.
    std::signal(SIGPIPE, SIG_IGN);
    if (!args.empty()) {
        report(std::string(WRITE_SWITCH) + " takes no arguments: the text comes on standard input");
        return 2;
    }
    WriteJournal journal(paths.journal_dir);
    for (const std::string& note : recover_hosts_file(paths.hosts_path, journal))
        report(note);

    std::string message;
    const ReadResult read = read_message(input_fd, options.max_message_bytes, options.connection_deadline_ms, message);
    const Answer reply = answer_message(read, message, paths.hosts_path, journal, options).value_or(nothing_read(read));
    write_all(answer_fd, format_answer(reply));
    return reply.kind == Answer::Kind::written ? 0 : 1;
}

int run_one_shot_write(const std::vector<std::string>& args)
{
    return run_one_shot_write(args, STDIN_FILENO, STDOUT_FILENO,
                              ServerPaths{std::string(SOCKET_PATH), std::string(HOSTS_FILE), std::string(JOURNAL_DIR)},
                              ServerOptions{});
}

}  // namespace corvane::writer
