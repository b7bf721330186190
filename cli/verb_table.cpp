// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/verb_table.h"

#include "cli/verbs.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace corvane::cli {

namespace {

// Keeps one constant table of the corvanectl verbs and answers questions about it: a lookup by
// name, a view of all rows, and the general help built from the synopses. The rows are the single
// source for these, so a new verb needs only its row and a runner declared in cli/verbs.h. Row
// order is the order the help prints. A row is filled by position, with the three flags in the
// order --json, --yes, --replace, so swapping two of them still compiles; 'import' has false,
// false, true and takes only --replace. Options such as --all or --url have no flag here, only
// their mention in the text.
constexpr std::size_t ANY = SIZE_MAX;

// A profile is named by its exact name or by its id everywhere below.
constexpr std::array VERBS = {
    VerbSpec{"list", 0, 0, true, false, false, "list [--json]",
             "Lists every profile in store order: on or off, id, line count, name, and its group when it\n"
             "has one. --json prints an array of objects with id, name, checked and lines, and \"group\"\n"
             "for a profile of a group.\n",
             run_list},
    VerbSpec{"show", 1, 1, false, false, false, "show NAME", "Prints the profile's content exactly as stored.\n",
             run_show},
    VerbSpec{"enable", 1, 1, false, true, false, "enable NAME [--yes]",
             "Switches the profile on and writes /etc/hosts. When lines in force (the base text or other\n"
             "enabled profiles) map one of its host names, prints the conflict report and exits with 3,\n"
             "changing nothing; with --yes those lines are switched off with this profile's marker.\n"
             "The other profiles of its group, if it has one, go off in the same write.\n",
             run_enable},
    VerbSpec{"disable", 1, 1, false, false, false, "disable NAME",
             "Switches the profile off and writes /etc/hosts; the lines it had switched off come back.\n", run_disable},
    VerbSpec{"toggle", 1, 1, false, true, false, "toggle NAME [--yes]",
             "Disables the profile when it is on, otherwise enables it as 'enable' does.\n", run_toggle},
    VerbSpec{"use", 1, 1, false, true, false, "use NAME [--yes]",
             "Switches the profile on and the other profiles of its group (its environment) off, in one\n"
             "write of /etc/hosts. Conflicts are reported as for 'enable' (exit 3 unless --yes), about the\n"
             "lines in force once the rest of the group is off. A profile that is on already is left on\n"
             "and the rest of its group switched off; for a profile without a group, 'use' is 'enable'.\n",
             run_use},
    VerbSpec{"off", 0, 1, false, false, false, "off NAME | off --all",
             "Switches the profile off, as 'disable' does. With --all every profile goes off in one write\n"
             "of /etc/hosts, each giving back the lines it switched off.\n",
             run_off},
    VerbSpec{"add", 1, 2, false, false, false,
             "add NAME [FILE|-] | add NAME --url URL [--every WHEN] [--no-block-list]",
             "Adds a new profile, off, at the end of the list. Its content is read from FILE, or from\n"
             "standard input with '-'; without either it is the line '# New Hosts Profile'.\n"
             "With --url it is a remote profile: its content is the last good download of URL (http,\n"
             "https or file), fetched once now and again by the window every WHEN (off, hourly, daily,\n"
             "weekly; daily by default). A download that is not a hosts list is refused. In block-list\n"
             "mode, on unless --no-block-list is given, only lines for 0.0.0.0, 127.0.0.1, :: and ::1 are\n"
             "kept, so the list can block names but never send them elsewhere.\n",
             run_add},
    VerbSpec{"set", 1, 2, false, false, false, "set NAME [FILE|-]",
             "Replaces the profile's content with FILE, or with standard input ('-' or no FILE).\n"
             "When the profile is on and the text changes what it composes, /etc/hosts is written too.\n",
             run_set},
    VerbSpec{"rename", 2, 2, false, false, false, "rename NAME NEW_NAME",
             "Renames the profile and carries its disable markers over to the new name.\n", run_rename},
    VerbSpec{"duplicate", 1, 2, false, false, false, "duplicate NAME [NEW_NAME]",
             "Adds a copy of the profile, off, at the end of the list, named NEW_NAME or\n"
             "'NAME (Copy)'.\n",
             run_duplicate},
    VerbSpec{"group", 1, 2, false, false, false, "group NAME GROUP | group NAME --none",
             "Puts the profile in GROUP, an environment of which one profile is on at a time: switching one\n"
             "on switches the others off. --none takes it out of its group. Nothing is switched now: a group\n"
             "left with two profiles on keeps them until 'use' (or 'enable') switches one of it on. A group\n"
             "name is trimmed, at most 64 characters, without line breaks or other control characters.\n",
             run_group},
    VerbSpec{"remove", 1, 1, false, true, false, "remove NAME [--yes]",
             "Removes the profile. An enabled profile first gives back the lines it switched off; its\n"
             "own lines stay in /etc/hosts under '# Preserved from deleted profile: NAME' unless --yes\n"
             "is given, which removes them with the profile.\n",
             run_remove},
    VerbSpec{"refresh", 0, 1, false, false, false, "refresh [NAME]",
             "Downloads the remote profile NAME (every remote profile when none is named) now. A list that\n"
             "is refused or cannot be fetched keeps its last good content and the exit status is 1. When an\n"
             "enabled profile's content changed, /etc/hosts is written too.\n",
             run_refresh},
    VerbSpec{"apply", 0, 0, false, false, false, "apply",
             "Writes /etc/hosts now from the profiles and the base text it holds.\n", run_apply},
    VerbSpec{"status", 0, 0, true, false, false, "status [--json]",
             "Tells whether the helper runs and is trusted, whether /etc/hosts holds what the profiles\n"
             "compose (or which lines differ), and which profiles are on.\n",
             run_status},
    VerbSpec{"lookup", 1, 1, true, false, false, "lookup HOSTNAME [--json]",
             "Tells which line of /etc/hosts answers for HOSTNAME (per address family), whether it comes\n"
             "from the base text or a profile, and which other lines for it are shadowed or switched off\n"
             "by which profile's marker. Names compare without regard to case, as the resolver does.\n",
             run_lookup},
    VerbSpec{"export", 0, ANY, false, false, false, "export [NAME...]",
             "Prints the named profiles (all when none is named) as JSON, in the store's layout.\n", run_export},
    VerbSpec{"import", 1, 1, false, false, true, "import FILE [--replace]",
             "Adds the profiles of an exported JSON file ('-' for standard input), off. A profile whose id\n"
             "is already in the store is left alone unless --replace is given, which takes the imported\n"
             "name, content and group and keeps its on or off state.\n",
             run_import},
    VerbSpec{"history", 0, 2, true, false, false, "history [show N|original] [--json]",
             "Lists the versions of /etc/hosts that Corvane wrote, newest first: number, time, size and\n"
             "what caused it; 'original' is the file as Corvane found it before its first write.\n"
             "--json prints an array of objects with number, original, time (UTC), cause and size.\n"
             "'show N' (or 'show original') prints that version exactly as it was written.\n",
             run_history},
    VerbSpec{"restore", 1, 1, false, true, false, "restore N|original [--yes]",
             "Goes back to a kept version: its lines outside the managed block become the base text,\n"
             "the profiles its block held are switched on and every other one off (profiles that no\n"
             "longer exist are named, not recreated), and /etc/hosts is written. 'original' gives back\n"
             "the file as Corvane found it, byte for byte, with every profile off. Asks first on a\n"
             "terminal; elsewhere --yes is needed. The restore is kept as a new version, so it can be\n"
             "undone by restoring the version before it.\n",
             run_restore},
};

}  // namespace

// The span looks straight at the table, which has static storage, so callers may keep it, or
// pointers into it, for as long as the program runs. Nothing is copied, and the rows are const.
std::span<const VerbSpec> all_verbs()
{
    return VERBS;
}

// Compares the whole name and case counts, so "list" finds its row while "List", "lis" and an
// empty name give nullptr. The pointer leads into the static table: the caller neither frees it
// nor has to worry about how long it lives.
const VerbSpec* find_verb(std::string_view name)
{
    // A linear scan in table order is enough for so few rows, and it leaves the table free to
    // follow the help's order instead of a sorted one. If two rows ever had the same name, the
    // first would win and the second could not be reached.
    for (const VerbSpec& verb : VERBS) {
        if (verb.name == name)
            return &verb;
    }
    return nullptr;
}

// Builds the text on the first call and gives a view of the same string afterwards. The view stays
// good because the string is a static that is never changed; returning a view of a local string
// would leave it dangling.
std::string_view general_help()
{
    // The lambda is called on the spot to initialise the static, which lets the string be put
    // together in a loop and still be const. The language runs such an initialiser once, even when
    // several threads make the first call together.
    static const std::string text = [] {
        std::string out = "Usage: corvanectl VERB [ARGS] [--json]\n"
                          "Switches and manages Corvane's host profiles; a profile is named by its exact\n"
                          "name or by its id.\n\n";
        // Walks the same table that find_verb searches, so a verb that can be found is also
        // listed. Only the synopsis goes in here; the longer help member is left to the verb's own
        // --help.
        for (const VerbSpec& verb : VERBS) {
            // A synopsis starts with the verb itself and leaves out the program name, which is put
            // in front here: "apply" becomes the line "  corvanectl apply". A row with two forms,
            // such as 'off NAME | off --all', stays on one line, with the program name only before
            // the first.
            out += "  corvanectl ";
            out += verb.synopsis;
            out += '\n';
        }
        // The numbers here are written out by hand, so they have to be kept in step with the
        // statuses the runners return.
        out += "\n'corvanectl VERB --help' describes one verb, 'corvanectl --version' gives the version.\n"
               "Exit status: 0 done, 1 failure, 2 usage, 3 conflict refused.\n";
        return out;
    }();
    return text;
}

}  // namespace corvane::cli
