// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/command_line.h"

#include "core/base/constants.h"

#include <string_view>

namespace corvane {

RunMode choose_run_mode(int argc, const char* const* argv, std::string_view server_switch)
{
    // A missing argument list entry must be caught before the next step, since a string_view
    // cannot be built from a null pointer.
    if (argc < 2 || argv[1] == nullptr)
        return RunMode::window;
    const std::string_view first = argv[1];
    // Compared ahead of the fixed options, so the caller's switch would win if it ever equalled
    // one of them.
    if (first == server_switch)
        return RunMode::server;
    if (first == "--help")
        return RunMode::help;
    if (first == "--version")
        return RunMode::version;
    if (first == "--tray")
        return RunMode::tray;
    // Unknown options and plain words end here too and raise no error; later arguments are not
    // looked at.
    return RunMode::window;
}

std::string help_text()
{
    // The adjacent literals join into one string around data_file(), which is worked out on each
    // call, so the path shown follows the environment of the process that prints it. The option
    // names are written out by hand: a switch changed in choose_run_mode(), or the server switch
    // its caller passes in, has to be changed here as well.
    return "Usage: corvane [--help | --version]\n"
           "\n"
           "Manages /etc/hosts through named host profiles. Without an option it opens the window,\n"
           "where you write profiles and switch them on and off; every change is written to\n"
           "/etc/hosts by a small helper that the window starts once with administrator rights.\n"
           "\n"
           "Options:\n"
           "  --tray     start in the system tray with the window hidden (as the login entry does);\n"
           "             the helper is started when the window opens or the first switch is written\n"
           "  --help     show this text and exit\n"
           "  --version  show the version and exit\n"
           "\n"
           "Any other first argument opens the window.\n"
           "\n"
           "\"corvane --server UID\" is the helper that writes /etc/hosts for the user UID. The window\n"
           "starts it through pkexec, which asks for an administrator password. Where no prompt can\n"
           "appear (no polkit authentication agent runs), start it yourself from a terminal and leave it\n"
           "running; the window and corvanectl use it while it runs:\n"
           "  sudo corvane --server \"$(id -u)\"\n"
           "\n"
           "Profiles are kept in " +
           data_file() +
           "\n"
           "See corvane(1) for more, and corvanectl(1) for the command line.\n";
}

}  // namespace corvane
