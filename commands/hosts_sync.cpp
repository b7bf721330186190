// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "commands/hosts_sync.h"

#include <ctime>

namespace corvane::commands {

// Takes a hosts text through keeping the original, sending it and recording it as a version.
// sync_now() does all three in one call; sync_later() and send_later() stop after handing the text
// to the transport, and record() is then a separate call. History failures pass through noted(),
// which reports them to the warn callback.
HostsSync::HostsSync(const std::string& data_folder, std::string hosts_path, std::string default_cause, Warn warn)
    : history_(history::history_folder_for(data_folder)),
      hosts_path_(std::move(hosts_path)),
      default_cause_(std::move(default_cause)),
      warn_(std::move(warn))
{}

std::string_view HostsSync::cause_of(std::string_view cause) const
{
    // The result is a view into default_cause_ or the caller's text, so it must not outlive
    // either.
    return cause.empty() ? std::string_view(default_cause_) : cause;
}

Status HostsSync::noted(Step step, Status status)
{
    // An empty callback is allowed; the status is returned either way.
    if (!status && warn_)
        warn_(step, status.error());
    return status;
}

Status HostsSync::keep_original()
{
    return noted(Step::keep_original, history_.keep_original(hosts_path_, std::time(nullptr)));
}

Status HostsSync::record(std::string_view text, std::string_view cause)
{
    return noted(Step::record, history_.record(text, cause_of(cause), std::time(nullptr)));
}

Status HostsSync::record(TextSource& text, std::string_view cause)
{
    return noted(Step::record, history_.record(text, cause_of(cause), std::time(nullptr)));
}

Status HostsSync::sync_now(std::string_view text, std::string_view cause, SyncTransport& transport)
{
    if (Status ready = transport.prepare(); !ready)
        return ready;
    // The result is dropped on purpose: noted() has already reported a failure, and the write must
    // go ahead.
    keep_original();
    if (Status sent = transport.send(text); !sent)
        return sent;
    // Reached only after a successful send; a failure here still leaves the sync a success.
    record(text, cause);
    return Status{};
}

void HostsSync::sync_later(const AppState& state, std::string cause, LaterTransport& transport)
{
    keep_original();
    history::PackedTextWriter composed;
    state.compose(composed.sink());
    transport.send(composed.finish(), std::move(cause));
}

void HostsSync::send_later(history::PackedText text, std::string cause, LaterTransport& transport)
{
    keep_original();
    transport.send(std::move(text), std::move(cause));
}

}  // namespace corvane::commands
