// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The verbs that only read the store or the hosts file.

#include "cli/content_input.h"
#include "cli/exit_status.h"
#include "cli/hosts_diff.h"
#include "cli/profile_ref.h"
#include "cli/remote_listing.h"
#include "cli/store_session.h"
#include "cli/sync.h"
#include "cli/verbs.h"
#include "core/base/constants.h"
#include "core/hosts/host_lookup.h"
#include "core/hosts/hosts_document.h"
#include "core/platform/file_io.h"
#include "core/remote/remote_profile.h"
#include "core/store/profile_store.h"
#include "core/text/text.h"
#include "core/text/text_sink.h"
#include "core/text/utf8.h"

#include <nlohmann/json.hpp>

#include <ostream>

namespace corvane::cli {

namespace {

using Json = nlohmann::ordered_json;

// Strings must be valid UTF-8 to be dumped as JSON, and the default handler throws on a bad byte.
// The replace handler puts U+FFFD in its place, which matters for run_lookup, since it passes on
// hosts lines it never checked. The false keeps non-ASCII names readable instead of escaping them.
void print_json(Io& io, const Json& value)
{
    io.out << value.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

// The store's profiles; problems with the file are shown as warnings, since nothing is written.
ProfileList profiles_for_reading(Io& io)
{
    std::vector<std::string> notes;
    ProfileList profiles = read_profiles(notes);
    // Warnings go to the error stream, so the JSON that run_list and run_status print stays
    // parseable.
    for (const std::string& note : notes)
        io.err << "corvanectl: warning: " << note << '\n';
    return profiles;
}

Json numbered_lines_json(const std::vector<NumberedLine>& lines)
{
    // Starting from an explicit array makes an empty list come out as [] and not null. Unlike
    // print_numbered_lines, this one has no cut-off, so scripts get every line.
    Json array = Json::array();
    for (const NumberedLine& line : lines)
        array.push_back({{"line", line.number}, {"text", line.text}});
    return array;
}

void print_numbered_lines(Io& io, char sign, const std::vector<NumberedLine>& lines)
{
    // Only the terminal output is shortened: 23 lines print 20 and then "... and 3 more", while
    // exactly 20 print with no closing note.
    constexpr std::size_t SHOWN = 20;
    for (std::size_t i = 0; i < lines.size() && i < SHOWN; ++i)
        io.out << "  " << sign << ' ' << lines[i].number << ": " << lines[i].text << '\n';
    if (lines.size() > SHOWN)
        io.out << "  ... and " << (lines.size() - SHOWN) << " more\n";
}

std::string_view role_text(HostLineRole role)
{
    // There is no default case, so a compiler with that warning switched on can point out a role
    // added later without a text here. The texts are also the "role" values in run_lookup's JSON,
    // so rewording one changes what scripts read.
    switch (role) {
    case HostLineRole::answers:
        return "answers";
    case HostLineRole::shadowed:
        return "shadowed";
    case HostLineRole::switched_off:
        return "switched off";
    case HostLineRole::bad_address:
        return "ignored";
    }
    return "";
}

std::string_view family_text(AddressFamily family)
{
    switch (family) {
    case AddressFamily::ipv4:
        return "IPv4";
    case AddressFamily::ipv6:
        return "IPv6";
    case AddressFamily::none:
        // Leaves the switch for the shared return, which also covers a value outside the
        // enumeration.
        break;
    }
    return "no address";
}

// Wording for the terminal only; run_lookup's JSON builds its own "source" value and calls the
// same place "base".
std::string source_text(const HostLine& line)
{
    return line.in_profile ? "profile [" + line.profile + "]" : std::string("Local Hosts");
}

}  // namespace

// An empty store is not an error: the JSON form prints [] and the text form prints nothing, both
// with EXIT_DONE.
int run_list(const Invocation& call, Io& io)
{
    const ProfileList profiles = profiles_for_reading(io);
    if (call.json) {
        Json array = Json::array();
        for (const Profile& p : profiles) {
            array.push_back({{"id", profile_id(p)},
                             {"name", display_name(p)},
                             {"checked", profile_checked(p)},
                             {"lines", line_count(profile_content(p))}});
            // "group" and "remote" are left out when they do not apply, so a reader of the JSON
            // must test for the key. back() is the object pushed just above.
            if (!profile_group(p).empty())
                array.back()["group"] = profile_group(p);
            if (is_remote(p))
                array.back()["remote"] = remote_json(p);
        }
        print_json(io, array);
        return EXIT_DONE;
    }
    for (const Profile& p : profiles) {
        // "on " is padded to the width of "off" so that the ids start in the same column.
        io.out << (profile_checked(p) ? "on " : "off") << "  " << profile_id(p) << "  "
               << line_count(profile_content(p)) << "  " << display_name(p);
        if (!profile_group(p).empty())
            io.out << "  group: " << profile_group(p);
        if (is_remote(p))
            io.out << "  [" << remote_summary(p) << "]";
        io.out << '\n';
    }
    return EXIT_DONE;
}

// Reads operands[0] without a check, so the invocation must already be known to carry one operand.
int run_show(const Invocation& call, Io& io)
{
    const ProfileList profiles = profiles_for_reading(io);
    std::size_t index = 0;
    if (Status found = find_profile_index(profiles, call.operands[0], index); !found)
        return fail(io, found.error());
    // No newline is added, so redirected output is the profile's content and nothing else.
    io.out << profile_content(profiles[index]);
    return EXIT_DONE;
}

// Without operands the whole list is written in its own order. With operands the profiles come out
// in the order they were named, each once: B, A, B exports B and then A.
int run_export(const Invocation& call, Io& io)
{
    ProfileList profiles = profiles_for_reading(io);
    if (!call.operands.empty()) {
        // Every name is looked up before any profile is moved out of the list it is looked up in.
        std::vector<std::size_t> order;
        // Repeats are tracked by index and not by the text typed, so two references that resolve
        // to the same profile still export it once. Moving from the same entry twice would
        // otherwise give an emptied second copy.
        std::vector<bool> taken(profiles.size(), false);
        for (const std::string& ref : call.operands) {
            std::size_t index = 0;
            // One unknown reference ends the verb before anything is printed, so there is never a
            // partial export on the output.
            if (Status found = find_profile_index(profiles, ref, index); !found)
                return fail(io, found.error());
            if (!taken[index])
                order.push_back(index);
            taken[index] = true;
        }
        ProfileList chosen;
        chosen.reserve(order.size());
        for (const std::size_t index : order)
            chosen.push_back(std::move(profiles[index]));
        profiles = std::move(chosen);
    }
    // In pieces, as the store itself is written: a block list is not held twice for printing.
    TextSink out(STORE_WRITE_PIECE, [&io](std::string_view piece) {
        io.out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        return 0;
    });
    write_store(out, profiles);
    // Whatever the sink still holds has to reach io.out before the closing newline does.
    out.flush();
    io.out << '\n';
    return EXIT_DONE;
}

// A hosts file that cannot be read is part of the answer here, not a failure of the verb: it is
// reported in either output form and the exit status stays EXIT_DONE.
int run_status(const Invocation& call, Io& io)
{
    const ProfileList profiles = profiles_for_reading(io);
    const HelperState helper = helper_state();

    const std::string hosts_path(HOSTS_FILE);
    std::string file;
    Status read = read_whole_file(hosts_path, file);
    // Invalid text is turned into a failed read, so everything below has one condition to test.
    // Checking read first keeps an earlier read error from being overwritten.
    if (read && utf8::first_invalid_byte(file) != std::string::npos)
        read = failure("not valid UTF-8 text: '" + hosts_path + "'");
    HostsDifference difference;
    if (read) {
        // The base comes from the hosts file itself, so the question is whether the current
        // profiles, composed onto that base, give the file as it stands. Line ends are normalized
        // for composing only; the comparison gets the raw file, so a file that differs just in its
        // line ends is not in sync.
        const std::string composed = compose_hosts_text(base_from_editor_text(normalize_line_ends(file)), profiles);
        difference = compare_hosts(composed, file);
    }

    if (call.json) {
        Json enabled = Json::array();
        for (const Profile& p : profiles) {
            if (profile_checked(p))
                enabled.push_back({{"id", profile_id(p)}, {"name", display_name(p)}});
        }
        // "readable" decides which keys follow: "in_sync", "missing" and "unexpected" when it is
        // true, "error" when it is false.
        Json hosts = {{"path", hosts_path}, {"readable", read.has_value()}};
        if (read) {
            hosts["in_sync"] = difference.same_text;
            hosts["missing"] = numbered_lines_json(difference.missing);
            hosts["unexpected"] = numbered_lines_json(difference.unexpected);
        } else {
            hosts["error"] = read.error();
        }
        Json helper_json = {{"running", helper.running}, {"trusted", helper.trusted}};
        if (!helper.trusted)
            helper_json["detail"] = helper.detail;
        print_json(io, {{"helper", helper_json}, {"hosts_file", hosts}, {"enabled", enabled}});
        return EXIT_DONE;
    }

    // Trust is tested first, so the second branch means a helper that runs without being trusted.
    // The detail is shown in both of the other cases.
    if (helper.trusted)
        io.out << "Helper: running and trusted\n";
    else if (helper.running)
        io.out << "Helper: not trusted (" << helper.detail << ")\n";
    else
        io.out << "Helper: not running (" << helper.detail << ")\n";

    if (!read) {
        io.out << hosts_path << ": cannot be read (" << read.error() << ")\n";
    } else if (difference.same_text) {
        io.out << hosts_path << ": holds what the profiles compose\n";
    } else {
        io.out << hosts_path << ": differs from what the profiles compose\n";
        // The texts can differ although no line is missing or unexpected; without this note the
        // report would claim a difference and show none.
        if (difference.missing.empty() && difference.unexpected.empty())
            io.out << "  the same lines, in another order or with other line ends\n";
        print_numbered_lines(io, '-', difference.missing);
        print_numbered_lines(io, '+', difference.unexpected);
    }

    io.out << "Enabled:";
    // Chooses the separator and the ending: A and B enabled give "Enabled: A, B", and no enabled
    // profile gives "Enabled: none".
    bool any = false;
    for (const Profile& p : profiles) {
        if (profile_checked(p)) {
            io.out << (any ? ", " : " ") << display_name(p);
            any = true;
        }
    }
    io.out << (any ? "\n" : " none\n");
    return EXIT_DONE;
}

// Needs one operand, the host name. Unlike in run_status, an unreadable hosts file is a failure
// here, because there is nothing to answer from.
int run_lookup(const Invocation& call, Io& io)
{
    const std::string& hostname = call.operands[0];
    const std::string hosts_path(HOSTS_FILE);
    std::string file;
    if (Status read = read_whole_file(hosts_path, file); !read)
        return fail(io, "cannot read " + hosts_path + ": " + read.error());
    const std::vector<HostLine> lines = lookup_host(file, hostname);

    if (call.json) {
        Json array = Json::array();
        for (const HostLine& line : lines) {
            Json entry = {{"line", line.line_number},
                          {"text", line.line},
                          {"role", role_text(line.role)},
                          {"family", family_text(line.family)},
                          {"address", line.address}};
            // The value is an object naming the profile, or the plain string "base", so a consumer
            // has to accept both types.
            entry["source"] = line.in_profile ? Json{{"profile", line.profile}} : Json("base");
            if (line.role == HostLineRole::switched_off)
                entry["disabled_by"] = line.disabled_by;
            array.push_back(std::move(entry));
        }
        print_json(io, {{"hostname", hostname}, {"lines", array}});
        return EXIT_DONE;
    }

    // A name that no line maps is a valid answer with EXIT_DONE; the JSON form says the same with
    // an empty "lines" array.
    if (lines.empty()) {
        io.out << "No line of " << hosts_path << " maps " << hostname << ".\n";
        return EXIT_DONE;
    }
    for (const HostLine& line : lines) {
        io.out << "line " << line.line_number << ": " << role_text(line.role);
        if (line.role == HostLineRole::switched_off)
            io.out << " by the marker of [" << line.disabled_by << "]";
        else if (line.role == HostLineRole::bad_address)
            io.out << " (no IPv4 or IPv6 address)";
        else
            io.out << " (" << family_text(line.family) << ")";
        io.out << ", from " << source_text(line) << ": " << trim(line.line) << '\n';
    }
    return EXIT_DONE;
}

}  // namespace corvane::cli
