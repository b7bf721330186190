#pragma once

#include "status.h"

#include <string>
#include <string_view>

namespace corvane::cli {

// Starts the installed helper through pkexec (which asks for the password on the terminal), waits
// until it answers, hands it the text, sends the stop word and waits for it to end, so no root
// helper outlives this command. helper_path must have passed installed_helper_path.
Status sync_through_temporary_helper(const std::string& helper_path, std::string_view text);

}  // namespace corvane::cli
