// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "writer/protocol/protocol.h"
#include "writer/server/message_reader.h"
#include "writer/server/server.h"
#include "writer/server/write_journal.h"

#include <optional>
#include <string>

namespace corvane::writer {

// One line on standard error, "Corvane helper: <line>": whoever started the helper keeps the last of it.
void report(const std::string& line);

// The answer to one message that read_message read, however it came: the text of a whole frame is
// written through the journal and the DNS caches are flushed; anything else is refused, with the reason,
// and reported. Nothing when no answer is owed: the sender closed without sending anything (a probe;
// the stop word is the caller's), or the read failed (reported). A text over the limit releases
// message's memory.
std::optional<Answer> answer_message(const ReadResult& read, std::string& message, const std::string& hosts_path,
                                     WriteJournal& journal, const ServerOptions& options);

}  // namespace corvane::writer
