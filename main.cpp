// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Entry point: answers --help and --version, then runs either the privileged writer helper (serving
// the window's socket, or writing one text for root's command line) or the window (which creates its data folder once
// it knows it can open).

#include "core/base/status.h"
#include "core/command_line.h"
#include "core/display_check.h"
#include "core/store/data_folder.h"
#include "core/module_location.h"
#include "ui/window_module.h"
#include "writer/client/helper_launcher.h"
#include "writer/protocol/protocol.h"
#include "writer/server/one_shot_write.h"
#include "writer/server/server.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Before any library of the window is loaded: as root, a folder another user owns is refused here,
// before anything in it (or in that user's home) is read or written.
bool create_data_folder()
{
    if (const auto opened = corvane::open_store_place("corvane"); !opened) {
        std::fprintf(stderr, "Corvane: %s\n", opened.error().c_str());
        return false;
    }
    return true;
}

// The window lives in a module, so the helper mode never maps the GUI stack. Installed, the module sits
// in the library folder at a path relative to the executable's that is fixed at build time; in the
// build tree it sits beside the executable.
int run_window_module(int argc, char** argv)
{
    const std::filesystem::path module_path = corvane::find_module(
        corvane::writer::own_executable_path(), CORVANE_MODULE_RELATIVE_DIR, "libcorvane_window" CORVANE_MODULE_SUFFIX);
    void* module = dlopen(module_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "Corvane: cannot load the window module: %s\n", dlerror());
        return 1;
    }
    auto entry = reinterpret_cast<CorvaneWindowEntry>(dlsym(module, CORVANE_WINDOW_ENTRY));
    if (entry == nullptr) {
        std::fprintf(stderr, "Corvane: the window module has no entry point: %s\n", dlerror());
        return 1;
    }
    return entry(argc, argv);
}

}  // namespace

int main(int argc, char** argv)
{
    // Root's command line hands a text to this mode rather than writing the system file itself.
    if (argc >= 2 && argv[1] == corvane::writer::WRITE_SWITCH)
        return corvane::writer::run_one_shot_write(std::vector<std::string>(argv + 2, argv + argc));
    const corvane::RunMode mode = corvane::choose_run_mode(argc, argv, corvane::writer::SERVER_SWITCH);
    // Neither answer needs the data folder, and asking for help must leave nothing behind.
    if (mode == corvane::RunMode::help) {
        std::fputs(corvane::help_text().c_str(), stdout);
        return 0;
    }
    if (mode == corvane::RunMode::version) {
        std::puts("corvane " CORVANE_VERSION);
        return 0;
    }

    // The helper keeps nothing in any data folder: it never looks at one.
    if (mode == corvane::RunMode::server)
        return corvane::writer::run_server(std::vector<std::string>(argv + 2, argv + argc));
    // A window that cannot open leaves nothing behind, so the display is asked for first.
    if (!corvane::display_available()) {
        std::fputs("Corvane: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                   "start it from a desktop session, or see corvane --help\n",
                   stderr);
        return 1;
    }
    if (!create_data_folder())
        return 1;
    return run_window_module(argc, argv);
}
