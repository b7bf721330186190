#pragma once

#include "unique_fd.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

namespace corvane::writer::test {

QByteArray read_file(const QString& path);
void write_file(const QString& path, const QByteArray& bytes);

// A plain listener at path, standing in for whatever holds the helper socket.
UniqueFd listen_at(const std::string& path);
// Accepts one connection and reads it to its end.
QByteArray accept_and_read(int listener_fd);

// Connects to path as a raw client (no peer check); an invalid fd when that fails.
UniqueFd connect_raw(const std::string& path);

// A shell script at path that appends one line to log_path each time it runs.
void write_logging_script(const QString& path, const QString& log_path);

}  // namespace corvane::writer::test
