// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "writer/client/helper_client.h"
#include "writer/protocol/unique_fd.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

namespace corvane::writer::test {

QByteArray read_file(const QString& path);
void write_file(const QString& path, const QByteArray& bytes);

// A plain listener at path, standing in for whatever holds the helper socket; its socket file has
// the helper's mode, 0600.
UniqueFd listen_at(const std::string& path);
// Accepts one connection and reads it as the helper would: a framed text gets `answer` back and
// its text is returned; anything else (a probe, the stop word) is returned as it came.
QByteArray accept_and_read(int listener_fd, std::string_view answer = "written\n");

// Connects to path as a raw client (no peer check); an invalid fd when that fails.
UniqueFd connect_raw(const std::string& path);

// A shell script at path that appends one line to log_path each time it runs.
void write_logging_script(const QString& path, const QString& log_path);

// A send's result as one value to compare, and its description ("" when written).
enum class SendOutcome { written, refused, failed };
SendOutcome outcome_of(const SendResult& sent);
std::string description_of(const SendResult& sent);

}  // namespace corvane::writer::test
