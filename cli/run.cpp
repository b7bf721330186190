// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/command_cause.h"
#include "cli/exit_status.h"
#include "cli/history_record.h"
#include "cli/verb_table.h"
#include "cli/verbs.h"
#include "core/store/data_folder.h"

#include <iostream>

namespace corvane::cli {

// Takes one command from its arguments to an exit status: it parses them, checks the data folder
// and runs the verb found for them. Help, version and usage errors return before that check, so
// they work whatever folder is in place. Later failures become one line on io.err and EXIT_FAILED.
int fail(Io& io, const std::string& line)
{
    io.err << "corvanectl: " << line << '\n';
    return EXIT_FAILED;
}

int run_corvanectl(const std::vector<std::string>& args, Io& io)
{
    const ParsedCommandLine parsed = parse_command_line(args);
    if (parsed.general_help) {
        io.out << general_help();
        return EXIT_DONE;
    }
    if (parsed.version) {
        io.out << "corvanectl " CORVANE_VERSION "\n";
        return EXIT_DONE;
    }
    if (!parsed.invocation) {
        io.err << "corvanectl: " << parsed.usage_error << "\nTry 'corvanectl --help'.\n";
        return EXIT_USAGE;
    }
    const Invocation& call = *parsed.invocation;
    // Dereferenced without a check: the parser may only return an invocation whose verb find_verb
    // knows.
    const VerbSpec& verb = *find_verb(call.verb);
    if (call.help) {
        io.out << "Usage: corvanectl " << verb.synopsis << "\n\n" << verb.help;
        return EXIT_DONE;
    }

    // Every verb reads the store or the history: as root, refuse a user's folder before anything else.
    if (Status allowed = refuse_data_folder_of_another_user("corvanectl"); !allowed)
        return fail(io, allowed.error());

    set_command_cause(args);
    // tidy_history runs inside the try as well, so an exception from it is reported like one from
    // the verb.
    try {
        tidy_history();
        return verb.run(call, io);
    } catch (const std::exception& error) {
        return fail(io, std::string("unexpected failure: ") + error.what());
    }
}

}  // namespace corvane::cli
