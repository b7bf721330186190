#include "writer_test_support.h"

#include "local_socket.h"

#include <QFile>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace corvane::writer::test {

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
    if (open_stream_socket(listener) != 0 || bind_stream_socket(listener.get(), path) != 0 ||
        ::listen(listener.get(), 4) != 0)
        return {};
    return listener;
}

QByteArray accept_and_read(int listener_fd)
{
    UniqueFd connection(::accept(listener_fd, nullptr, nullptr));
    QByteArray received;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(connection.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return received;
        received.append(buffer, n);
    }
}

UniqueFd connect_raw(const std::string& path)
{
    UniqueFd connection;
    connect_stream_socket(path, connection);
    return connection;
}

void write_logging_script(const QString& path, const QString& log_path)
{
    write_file(path, "#!/bin/sh\necho ran >> '" + log_path.toUtf8() + "'\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace corvane::writer::test
