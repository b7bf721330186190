#include "command_line.h"

#include "constants.h"

#include <string_view>

namespace corvane {

RunMode choose_run_mode(int argc, const char* const* argv, std::string_view server_switch)
{
    if (argc < 2 || argv[1] == nullptr)
        return RunMode::window;
    const std::string_view first = argv[1];
    if (first == server_switch)
        return RunMode::server;
    if (first == "--help")
        return RunMode::help;
    if (first == "--version")
        return RunMode::version;
    return RunMode::window;
}

std::string help_text()
{
    return "Usage: corvane [--help | --version]\n"
           "\n"
           "Manages /etc/hosts through named host profiles. Without an option it opens the window,\n"
           "where you write profiles and switch them on and off; every change is written to\n"
           "/etc/hosts by a small helper that the window starts once with administrator rights.\n"
           "\n"
           "Options:\n"
           "  --help     show this text and exit\n"
           "  --version  show the version and exit\n"
           "\n"
           "Any other first argument opens the window. \"corvane --server UID\" is the helper itself;\n"
           "the window starts it with administrator rights, so there is no need to run it by hand.\n"
           "\n"
           "Profiles are kept in " +
           data_file() +
           "\n"
           "See corvane(1) for more.\n";
}

}  // namespace corvane
