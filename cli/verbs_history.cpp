// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The hosts file's history: the versions Corvane wrote and the file as it found it, and going back
// to one of them as the window's Restore does.

#include "cli/exit_status.h"
#include "cli/history_record.h"
#include "cli/store_session.h"
#include "cli/sync.h"
#include "cli/verbs.h"
#include "commands/profile_actions.h"
#include "core/base/constants.h"
#include "core/history/history_restore.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <charconv>
#include <ctime>
#include <istream>
#include <ostream>

namespace corvane::cli {

namespace {

using Json = nlohmann::ordered_json;
using history::HistoryEntry;

// Used for people, in the machine's own time zone; JSON takes utc_time_text. The _r call fills a
// struct owned by the caller instead of a shared static one.
std::string local_time_text(std::int64_t seconds)
{
    const auto time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    ::localtime_r(&time, &parts);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// Gives the fixed form with T and Z, so second 0 reads "1970-01-01T00:00:00Z" whatever the local
// time zone is.
std::string utc_time_text(std::int64_t seconds)
{
    const auto time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    ::gmtime_r(&time, &parts);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// Decimal units: 999 gives "999 B", 1000 gives "1.0 kB" and 1,234,567 gives "1.2 MB". The unit is
// chosen before rounding, so 999,999 gives "1000.0 kB", nine characters, which still fits the
// column in list_history.
std::string size_text(std::uint64_t bytes)
{
    if (bytes < 1000)
        return std::to_string(bytes) + " B";
    const char* unit = bytes < 1'000'000 ? "kB" : "MB";
    const double value = static_cast<double>(bytes) / (bytes < 1'000'000 ? 1e3 : 1e6);
    char text[32] = {};
    std::snprintf(text, sizeof text, "%.1f %s", value, unit);
    return text;
}

std::string entry_name(const HistoryEntry& entry)
{
    return entry.original ? std::string(history::ORIGINAL_CAUSE) : "version " + std::to_string(entry.number);
}

// "original", or a version's number.
Status find_entry(const std::string& ref, HistoryEntry& found)
{
    std::vector<HistoryEntry> entries;
    if (Status listed = user_history().list(entries); !listed)
        return listed;
    // Relies on the list running from newest to oldest, which puts the original, when there is
    // one, at the back.
    if (ref == "original") {
        if (entries.empty() || !entries.back().original)
            return failure("no original " + std::string(HOSTS_FILE) +
                           " is kept (Corvane found it with its block, "
                           "or has not written it yet)");
        found = entries.back();
        return Status{};
    }
    // from_chars takes neither spaces nor a plus sign. The end check refuses "12x", the error
    // check refuses "abc" and numbers too large for 64 bits, and 0 is refused by itself; "007"
    // means 7.
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(ref.data(), ref.data() + ref.size(), number);
    if (error != std::errc() || end != ref.data() + ref.size() || number == 0)
        return failure("'" + ref + "' is not a version number or 'original'");
    for (const HistoryEntry& entry : entries) {
        // The original is passed over, so it can be reached only by its word and not by whatever
        // number it carries.
        if (!entry.original && entry.number == number) {
            found = entry;
            return Status{};
        }
    }
    return failure("no version " + ref + " is kept; 'corvanectl history' lists them");
}

int list_history(const Invocation& call, Io& io)
{
    std::vector<HistoryEntry> entries;
    if (Status listed = user_history().list(entries); !listed)
        return fail(io, listed.error());
    // Comes before the test for an empty list, so that a script gets a valid "[]" and not the
    // sentence meant for people.
    if (call.json) {
        Json array = Json::array();
        for (const HistoryEntry& entry : entries)
            array.push_back({{"number", entry.number},
                             {"original", entry.original},
                             {"time", utc_time_text(entry.time)},
                             {"cause", entry.cause},
                             {"size", entry.size}});
        // The replace handler turns bytes that are not valid UTF-8 into U+FFFD; with the default
        // one, dump would throw on such a cause.
        io.out << array.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
        return EXIT_DONE;
    }
    if (entries.empty()) {
        io.out << "No version of " << HOSTS_FILE << " is kept yet.\n";
        return EXIT_DONE;
    }
    for (const HistoryEntry& entry : entries) {
        std::string number = entry.original ? "original" : std::to_string(entry.number);
        // Pads on the left to 8 places: "42" gets six spaces, "original" none. The test keeps the
        // unsigned subtraction from wrapping round to a huge count for longer text. The size
        // column does the same with 9.
        number.insert(0, number.size() < 8 ? 8 - number.size() : 0, ' ');
        std::string size = size_text(entry.size);
        size.insert(0, size.size() < 9 ? 9 - size.size() : 0, ' ');
        io.out << number << "  " << local_time_text(entry.time) << "  " << size << "  " << entry.cause << '\n';
    }
    return EXIT_DONE;
}

int show_history_entry(const std::string& ref, Io& io)
{
    HistoryEntry entry;
    if (Status found = find_entry(ref, entry); !found)
        return fail(io, found.error());
    std::string text;
    if (Status read = user_history().read_text(entry.number, text); !read)
        return fail(io, read.error());
    // Written without an added newline, so redirecting the output to a file gives the version's
    // exact text.
    io.out << text;
    io.out.flush();
    return EXIT_DONE;
}

std::string names_text(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& name : names)
        out += (out.empty() ? "" : ", ") + name;
    return out;
}

// Asks on a terminal; elsewhere only --yes confirms.
int confirm(const Invocation& call, Io& io, const std::string& what)
{
    if (call.yes)
        return EXIT_DONE;
    // Comes before the question, so a script or a pipe gets a usage error at once instead of
    // having its input taken for an answer.
    if (::isatty(STDIN_FILENO) == 0) {
        io.err << "corvanectl: " << what << " changes " << HOSTS_FILE
               << "; nothing was changed. Run it from a terminal to be asked, or add --yes.\n";
        return EXIT_USAGE;
    }
    io.out << "Restore it? [y/N] " << std::flush;
    std::string answer;
    // At the end of input the answer stays empty, which counts as no. Only the four spellings
    // below confirm; "YES" does not.
    std::getline(io.in, answer);
    if (answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes")
        return EXIT_DONE;
    io.out << "Nothing was changed.\n";
    return EXIT_FAILED;
}

}  // namespace

int run_history(const Invocation& call, Io& io)
{
    if (call.operands.empty())
        return list_history(call, io);
    // The table allows up to two operands but not which ones, so 'history show' without a version
    // and 'history 3' are turned away here.
    if (call.operands[0] != "show" || call.operands.size() != 2) {
        io.err << "corvanectl: 'history' takes no arguments, or 'show' and a version number or 'original'\n"
                  "Try 'corvanectl history --help'.\n";
        return EXIT_USAGE;
    }
    return show_history_entry(call.operands[1], io);
}

int run_restore(const Invocation& call, Io& io)
{
    HistoryEntry entry;
    if (Status found = find_entry(call.operands[0], entry); !found)
        return fail(io, found.error());
    std::string text;
    if (Status read = user_history().read_text(entry.number, text); !read)
        return fail(io, read.error());

    // Asked before the store is locked: the window's saves must never wait on an answer.
    {
        std::vector<std::string> notes;
        // Only a preview, worked out from profiles read without the lock. They may change while
        // the user thinks, so restore_version works from the locked state later, and the closing
        // message uses its result.
        const history::RestorePlan preview = history::plan_restore(text, entry.original, read_profiles(notes));
        io.out << "Restore " << entry_name(entry) << " (" << local_time_text(entry.time) << ", " << entry.cause
               << "): its own lines become the base text; ";
        if (entry.original)
            io.out << "every profile is switched off and " << HOSTS_FILE << " gets back its bytes as they were.\n";
        else if (preview.enabled_names.empty())
            io.out << "every profile is switched off.\n";
        else
            io.out << "on: " << names_text(preview.enabled_names) << "; every other profile off.\n";
        if (!preview.missing.empty())
            io.out << "No profile is named " << names_text(preview.missing) << " any more; it is not recreated.\n";
    }
    // Passes the status on as it is: usage when there is no terminal to ask on, failure when the
    // user says no.
    if (const int confirmed = confirm(call, io, "restore"); confirmed != EXIT_DONE)
        return confirmed;

    StoreSession session;
    if (Status opened = session.open_for_change(); !opened)
        return fail(io, opened.error());
    AppState& state = session.state();
    // restored.text is what gets written, not a fresh compose() as in the other verbs, because the
    // original has to come back byte for byte.
    const commands::RestoreOutcome restored = commands::restore_version(state, entry, text);
    // The store is saved once the hosts file holds the restored text (see save_and_sync).
    const SavedAndSynced result = save_and_sync(
        restored.text, session.lock(), [&](const std::function<void()>& wait) { return session.save(wait); }, restored.action.cause);
    if (!result.saved)
        return fail(io, result.saved.error());
    // By now the store holds the switched profiles, so the message tells that half of the work is
    // done and what is still pending.
    if (!result.synced)
        return fail(io, "the profiles were switched, but " + std::string(HOSTS_FILE) +
                            " was not written: " + result.synced.error() + pending_until_apply("the restored version"));
    session.lock().release();
    io.out << "Restored " << entry_name(entry);
    if (!restored.missing.empty())
        io.out << "; not recreated: " << names_text(restored.missing);
    io.out << '\n';
    return EXIT_DONE;
}

}  // namespace corvane::cli
