#include "command_line.h"

#include "verb_table.h"

namespace corvane::cli {

ParsedCommandLine parse_command_line(const std::vector<std::string>& args)
{
    ParsedCommandLine parsed;
    if (args.empty()) {
        parsed.usage_error = "no verb given";
        return parsed;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        parsed.general_help = true;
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
        } else {
            parsed.usage_error = "'" + call.verb + "' has no option '" + arg + "'";
            return parsed;
        }
    }
    if (!call.help) {
        if (call.operands.size() < verb->min_operands) {
            parsed.usage_error = "'" + call.verb + "' needs more arguments";
            return parsed;
        }
        if (call.operands.size() > verb->max_operands) {
            parsed.usage_error = "'" + call.verb + "' takes fewer arguments";
            return parsed;
        }
    }
    parsed.invocation = std::move(call);
    return parsed;
}

}  // namespace corvane::cli
