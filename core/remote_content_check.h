#pragma once

#include "remote_update.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// The verdict on a downloaded body, before anything of it can reach the system file.
struct ContentCheck {
    bool accepted = false;
    std::string content;             // accepted: UTF-8, LF line ends, filtered in block-list mode
    std::int64_t line_count = 0;     // host lines kept
    std::int64_t dropped_lines = 0;  // host lines dropped by the block-list rule
    std::string reason;              // refused: one line for the bar, starting with "Refused: "
};

// Decodes the body (UTF-8, else Latin-1; a byte order mark dropped), refuses what is not a hosts list
// (binary, HTML, too many lines that are not "address name..."), and in block-list mode keeps only the
// lines that send names nowhere. Lines that would pose as the managed block or as a disable marker
// never pass.
ContentCheck check_remote_content(std::string_view body, bool block_list);

// The check turned into an outcome for apply_fetch_outcome: Updated with the content, or Refused.
FetchOutcome checked_fetch_outcome(std::string_view body, bool block_list, std::string etag,
                                   std::string last_modified);

}  // namespace corvane
