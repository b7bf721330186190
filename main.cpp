// Entry point: creates the data folder, then runs either the privileged writer helper or the window.

#include "constants.h"
#include "helper_launcher.h"
#include "protocol.h"
#include "server.h"
#include "status.h"
#include "window_module.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

bool create_data_folder()
{
    const std::string folder = corvane::app_support_dir();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error && std::filesystem::is_directory(folder, error))
        return true;
    const int code = error ? error.value() : ENOTDIR;
    std::fprintf(stderr, "Corvane: cannot create the data folder: %s\n",
                 corvane::errno_description(code, folder).c_str());
    return false;
}

// The window lives in a module beside the executable, so the helper mode never maps the GUI stack.
int run_window_module(int argc, char** argv)
{
    const std::filesystem::path module_path = std::filesystem::path(corvane::writer::own_executable_path())
                                                  .parent_path() /
                                              ("libcorvane_window" CORVANE_MODULE_SUFFIX);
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
    if (!create_data_folder())
        return 1;
    if (argc > 1 && argv[1] == corvane::writer::SERVER_SWITCH)
        return corvane::writer::run_server(std::vector<std::string>(argv + 2, argv + argc));
    return run_window_module(argc, argv);
}
