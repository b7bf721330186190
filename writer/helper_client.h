#pragma once

#include "status.h"

#include <string>
#include <string_view>
#include <sys/types.h>

namespace corvane::writer {

// The window's side of the helper socket. Every call opens, uses and closes its own connection.
// Anyone can create a socket at the fixed path in /tmp before the helper does, so a peer counts as
// the helper only when the kernel reports it running as trusted_uid (root in the shipped program).
class HelperClient {
public:
    explicit HelperClient(std::string socket_path, uid_t trusted_uid = 0);

    const std::string& socket_path() const { return socket_path_; }

    // At start: a socket file that nobody answers on is removed; a live one is left.
    void clear_stale_socket() const;

    // Connects and closes without sending. Fails with "[Errno N] text" when nobody listens, or with
    // a plain description when the listener is not the trusted helper.
    Status probe() const;

    // Sends the whole text in one connection, then closes it. Blocks while the helper is busy.
    Status send_text(std::string_view text) const;

    // The stop word; failures are ignored.
    void send_stop() const;

private:
    std::string socket_path_;
    uid_t trusted_uid_;
};

}  // namespace corvane::writer
