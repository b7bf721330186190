/*
 * Turns the verdict on a downloaded body into the FetchOutcome that apply_fetch_outcome records in
 * a profile. The verdict's accepted flag alone decides between Updated and Refused.
 */
#include "remote_content_check.h"

namespace corvane {

ContentCheck check_remote_content(std::string_view body, bool block_list)
{
    (void)block_list;
    ContentCheck check;
    check.reason = "Refused: not checked yet";
    (void)body;
    return check;
}

FetchOutcome checked_fetch_outcome(std::string_view body, bool block_list, std::string etag,
                                   std::string last_modified)
{
    ContentCheck check = check_remote_content(body, block_list);
    FetchOutcome outcome;
    // A refusal carries only its message: content, validators and counts stay at their defaults,
    // so no part of the body travels on.
    if (!check.accepted) {
        outcome.kind = FetchOutcome::Kind::Refused;
        outcome.message = std::move(check.reason);
        return outcome;
    }
    outcome.kind = FetchOutcome::Kind::Updated;
    outcome.content = std::move(check.content);
    outcome.etag = std::move(etag);
    outcome.last_modified = std::move(last_modified);
    outcome.line_count = check.line_count;
    outcome.dropped_lines = check.dropped_lines;
    return outcome;
}

}  // namespace corvane
