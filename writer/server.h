#pragma once

#include <string>
#include <vector>

namespace corvane::writer {

struct ServerPaths {
    std::string socket_path;  // SOCKET_PATH in the shipped program
    std::string hosts_path;   // HOSTS_FILE in the shipped program
};

// The helper's whole life. args are the arguments after "--server" (the first is the window user's
// numeric id). Returns the process exit status.
int run_server(const std::vector<std::string>& args, const ServerPaths& paths);
int run_server(const std::vector<std::string>& args);  // with the shipped paths

}  // namespace corvane::writer
