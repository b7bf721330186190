#pragma once

#include "status.h"

#include <string>
#include <string_view>

namespace corvane::writer {

// Replaces the hosts file's contents with text. The new contents go to a fresh file beside the real
// file (a symbolic link is followed and kept), which takes the old file's owner and mode and is then
// renamed over it, so a failure never leaves a half-written system file. A hosts file that is itself
// a mount point cannot be renamed over and is rewritten in place. A missing file is created.
Status write_hosts_file(const std::string& hosts_path, std::string_view text);

}  // namespace corvane::writer
