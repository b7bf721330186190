#include "sync.h"

#include "command_cause.h"
#include "constants.h"
#include "history_record.h"
#include "dns_flush.h"
#include "hosts_file_writer.h"
#include "installed_helper.h"
#include "protocol.h"
#include "server.h"
#include "temporary_helper.h"

#include <unistd.h>

#include <chrono>

namespace corvane::cli {

Status send_to_helper(const writer::HelperClient& helper, std::string_view text)
{
    // The helper answers once the text is on disk (or why it is not), so success means written.
    const writer::SendResult sent =
        helper.send_text(text, std::chrono::milliseconds(writer::ANSWER_DEADLINE_MS));
    if (sent.written())
        return Status::success();
    return Status::failure(sent.outcome == writer::SendResult::Outcome::refused
                               ? "the helper did not write /etc/hosts: " + sent.description
                               : sent.description);
}

writer::HelperClient system_helper()
{
    return writer::HelperClient(std::string(SOCKET_PATH), 0);
}

HelperState helper_state()
{
    HelperState state;
    const Status probed = system_helper().probe();
    state.trusted = probed.ok();
    // A refused or missing socket is described by its errno; anything else came from a listener
    // that is not the root helper.
    state.running = probed.ok() || probed.error().rfind("[Errno ", 0) != 0;
    state.detail = probed.error();
    return state;
}

namespace {

Status write_hosts(std::string_view text, StoreLock& lock)
{
    const writer::HelperClient helper = system_helper();
    if (helper.probe()) {
        keep_original_before_write();
        return send_to_helper(helper, text);
    }

    if (::geteuid() == 0) {
        // The same path the helper takes: finish what a killed helper left, then write through the journal.
        writer::WriteJournal journal{std::string(writer::JOURNAL_DIR)};
        writer::recover_hosts_file(std::string(HOSTS_FILE), journal);
        keep_original_before_write();
        if (Status written = writer::write_hosts_file(std::string(HOSTS_FILE), text, journal); !written)
            return written;
        writer::run_flush_commands(writer::default_flush_commands(),
                                   std::chrono::milliseconds(writer::FLUSH_COMMAND_DEADLINE_MS));
        return Status::success();
    }

    std::string helper_path;
    if (Status installed = installed_helper_path(helper_path); !installed)
        return Status::failure("no Corvane helper is running, and " + installed.error() +
                               "; start the Corvane window, or run an installed corvanectl");
    lock.release();
    keep_original_before_write();
    return sync_through_temporary_helper(helper_path, text);
}

}  // namespace

Status sync_hosts(std::string_view text, StoreLock& lock, std::string_view cause)
{
    Status written = write_hosts(text, lock);
    if (written)
        record_written(text, cause.empty() ? std::string_view(command_cause()) : cause);
    return written;
}

}  // namespace corvane::cli
