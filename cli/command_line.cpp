// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/command_line.h"

#include "cli/verb_table.h"
#include "core/remote/remote_profile.h"

namespace corvane::cli {

namespace {

// The switches of a remote profile: "--url URL" or "--url=URL", the same for --every.
bool takes_remote_switches(std::string_view verb)
{
    // For other verbs these switches reach the "has no option" error at the end of the switch
    // chain.
    return verb == "add";
}

// Reads the value of a switch that takes one; false when it is missing.
bool switch_value(const std::vector<std::string>& args, std::size_t& i, std::string_view name, std::string& value)
{
    // For the name "--every", the argument "--every=daily" has '=' at index 7, so the value starts
    // at index 8. "--every=" gives an empty value and still returns true, which is why the caller
    // tests for empty too.
    const std::string& arg = args[i];
    if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 && arg[name.size()] == '=') {
        value = arg.substr(name.size() + 1);
        return true;
    }
    if (i + 1 >= args.size())
        return false;
    // The next argument is taken as it stands, even if it begins with '-'. Moving the caller's
    // loop index keeps it from being read again as an operand or a switch.
    value = args[++i];
    return true;
}

// The character after the name must be '=', so "--urls" does not pass for "--url".
bool is_switch(std::string_view arg, std::string_view name)
{
    return arg == name || (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=');
}

}  // namespace

// On return just one outcome is set: general_help, version, usage_error or invocation. The call is
// built in a local and moved into the result at the very end, so a usage error leaves invocation
// empty.
ParsedCommandLine parse_command_line(const std::vector<std::string>& args)
{
    ParsedCommandLine parsed;
    if (args.empty()) {
        parsed.usage_error = "no verb given";
        return parsed;
    }
    // These words count only in first place; after a verb, "--help" and "-h" set the call's own
    // help flag, and "help" is an operand.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        parsed.general_help = true;
        return parsed;
    }
    if (args[0] == "--version") {
        parsed.version = true;
        return parsed;
    }
    const VerbSpec* verb = find_verb(args[0]);
    if (verb == nullptr) {
        parsed.usage_error = "unknown verb '" + args[0] + "'";
        return parsed;
    }

    Invocation call;
    call.verb = args[0];
    bool switches_end = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An empty argument is an operand as well, and so is everything after the first "--".
        if (switches_end || arg.size() < 2 || arg[0] != '-') {
            call.operands.push_back(arg);  // "-" alone is an operand: standard input
            continue;
        }
        if (arg == "--") {
            switches_end = true;
        } else if (arg == "--help" || arg == "-h") {
            call.help = true;
        } else if (arg == "--json" && verb->takes_json) {
            call.json = true;
        } else if (arg == "--yes" && verb->takes_yes) {
            call.yes = true;
        } else if (arg == "--replace" && verb->takes_replace) {
            call.replace = true;
        } else if (arg == "--all" && call.verb == "off") {
            call.all = true;
        } else if (arg == "--none" && call.verb == "group") {
            call.none = true;
        } else if (takes_remote_switches(call.verb) && (is_switch(arg, "--url") || is_switch(arg, "--every"))) {
            const bool url = is_switch(arg, "--url");
            const std::string name = url ? "--url" : "--every";
            std::string& value = url ? call.url : call.every;
            // A repeated switch overwrites the earlier value. Refusing an empty one here lets the
            // later checks read an empty url or every as "not given".
            if (!switch_value(args, i, name, value) || value.empty()) {
                parsed.usage_error = "'" + name + "' needs a value";
                return parsed;
            }
        } else if (takes_remote_switches(call.verb) && arg == "--no-block-list") {
            call.no_block_list = true;
        } else {
            parsed.usage_error = "'" + call.verb + "' has no option '" + arg + "'";
            return parsed;
        }
    }
    // A call for help skips these checks, so "add --help" parses without a NAME.
    if (!call.help) {
        if (call.operands.size() < verb->min_operands) {
            parsed.usage_error = "'" + call.verb + "' needs more arguments";
            return parsed;
        }
        if (call.operands.size() > verb->max_operands) {
            parsed.usage_error = "'" + call.verb + "' takes fewer arguments";
            return parsed;
        }
        if (call.url.empty() && (!call.every.empty() || call.no_block_list)) {
            parsed.usage_error = "'--every' and '--no-block-list' go with '--url'";
            return parsed;
        }
        // With '--url' the single operand is the NAME; a second one would be the FILE.
        if (!call.url.empty() && call.operands.size() > 1) {
            parsed.usage_error = "'" + call.verb + "' takes a FILE or '--url', not both";
            return parsed;
        }
        // 'off NAME' or 'off --all'; 'group NAME GROUP' or 'group NAME --none': one of the two, not both.
        if (call.verb == "off" && call.all == (call.operands.size() == 1)) {
            // Both sides are equal when neither or both are given: "off" compares false with
            // false, "off work --all" true with true. "off work" compares false with true and
            // passes.
            parsed.usage_error = "'off' takes a NAME or '--all'";
            return parsed;
        }
        if (call.verb == "group" && call.none == (call.operands.size() == 2)) {
            parsed.usage_error = "'group' takes a NAME and a GROUP, or a NAME and '--none'";
            return parsed;
        }
        if (!call.every.empty() && !parse_interval(call.every)) {
            parsed.usage_error = "'--every' takes off, hourly, daily or weekly";
            return parsed;
        }
    }
    parsed.invocation = std::move(call);
    return parsed;
}

}  // namespace corvane::cli
