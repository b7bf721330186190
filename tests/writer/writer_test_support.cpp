// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/writer/writer_test_support.h"

#include "writer/protocol/local_socket.h"
#include "writer/protocol/protocol.h"
#include "writer/server/message_reader.h"

#include <QFile>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace corvane::writer::test {

// Gives tests small file, socket and result helpers, most of them reporting failure through an
// empty or invalid return value. A test can pair listen_at with accept_and_read to play the server
// end, while connect_raw plays a bare client. The script writer builds on write_file, and the last
// two functions flatten a SendResult for comparison.
QByteArray read_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

UniqueFd listen_at(const std::string& path)
{
    UniqueFd listener;
    // bind creates the socket file, so chmod must follow it; listen comes last, so no client
    // connects before the mode is set.
    if (open_stream_socket(listener) != 0 || bind_stream_socket(listener.get(), path) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(listener.get(), 4) != 0)
        return {};
    return listener;
}

QByteArray accept_and_read(int listener_fd, std::string_view answer)
{
    UniqueFd connection(::accept(listener_fd, nullptr, nullptr));
    std::string message;
    const ReadResult result = read_message(connection.get(), MAX_MESSAGE_BYTES, 10'000, message);
    std::string_view text;
    std::string why;
    if (result && open_frame(message, *result, text, why)) {
        send_all(connection.get(), answer);
        // text owns no bytes, so they are copied before the locals go.
        return QByteArray(text.data(), qsizetype(text.size()));
    }
    return QByteArray::fromStdString(message);
}

UniqueFd connect_raw(const std::string& path)
{
    UniqueFd connection;
    connect_stream_socket(path, connection);
    return connection;
}

void write_logging_script(const QString& path, const QString& log_path)
{
    // Two runs leave "ran\nran\n", so a test can count runs; log_path must contain no single
    // quote.
    write_file(path, "#!/bin/sh\necho ran >> '" + log_path.toUtf8() + "'\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

SendOutcome outcome_of(const SendResult& sent)
{
    if (sent)
        return SendOutcome::written;
    // Every error kind other than refused counts as failed.
    return sent.error().kind == SendError::Kind::refused ? SendOutcome::refused : SendOutcome::failed;
}

std::string description_of(const SendResult& sent)
{
    return sent ? std::string() : sent.error().description;
}

}  // namespace corvane::writer::test
