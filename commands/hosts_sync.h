// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/base/result.h"
#include "core/history/history_store.h"
#include "core/history/packed_text.h"
#include "core/hosts/app_state.h"
#include "core/text/text_source.h"

#include <functional>
#include <string>
#include <string_view>

namespace corvane::commands {

// How a text reaches the helper when the answer comes at once (the command line).
class SyncTransport {
public:
    virtual ~SyncTransport() = default;
    // Readies the route before the original is kept (a killed write is finished first, a lock released
    // before a password prompt). A failure ends the sync: nothing is kept, sent or recorded.
    virtual Status prepare() { return Status{}; }
    // Success means the text is on disk.
    virtual Status send(std::string_view text) = 0;
};

// How a text reaches the helper when the answer comes later (the window's link): the front end hands
// the confirmed text to HostsSync::record once it has it.
class LaterTransport {
public:
    virtual ~LaterTransport() = default;
    virtual void send(history::PackedText text, std::string cause) = 0;
};

// The one road a hosts text takes from every front end: compose → keep the file as found before the
// first write ever (the original) → send to the helper → once it confirms the text written, record
// the version with its cause. A failure to keep history never stands in the way of a write: it is
// told through `warn` and returned, and the write goes on.
class HostsSync {
public:
    enum class Step { keep_original, record };
    using Warn = std::function<void(Step, const std::string& why)>;

    // `data_folder` holds the store, and the history beside it. `default_cause` names a version
    // whose action gave no cause of its own.
    HostsSync(const std::string& data_folder, std::string hosts_path, std::string default_cause, Warn warn);

    history::HistoryStore& history() { return history_; }
    const std::string& hosts_path() const { return hosts_path_; }

    std::string_view cause_of(std::string_view cause) const;

    Status keep_original();
    Status record(std::string_view text, std::string_view cause);
    Status record(TextSource& text, std::string_view cause);

    // Every step, for a transport that answers at once.
    Status sync_now(std::string_view text, std::string_view cause, SyncTransport& transport);
    // Up to the send, for a transport that answers later. The original is kept before the text is
    // composed: until the history holds a version, that read is a long block list's size, and so is
    // the composed text.
    void sync_later(const AppState& state, std::string cause, LaterTransport& transport);
    void send_later(history::PackedText text, std::string cause, LaterTransport& transport);

private:
    Status noted(Step step, Status status);

    history::HistoryStore history_;
    std::string hosts_path_;
    std::string default_cause_;
    Warn warn_;
};

}  // namespace corvane::commands
