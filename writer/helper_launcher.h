#pragma once

#include "status.h"

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace corvane::writer {

// Starts the helper with administrator rights. An interface so the window's tests can start a fake.
class HelperLauncher {
public:
    virtual ~HelperLauncher() = default;
    // Starts the launcher child and returns without waiting for it.
    virtual Status launch() = 0;
};

// The shipped launcher: macOS runs `osascript -e <statement>`; Linux runs the executable directly
// when already root, otherwise through `pkexec <exe> --server <uid>`, with no shell in between. The
// child's output goes to pipes that are held open for the launcher's life and never read.
class ElevatedLauncher final : public HelperLauncher {
public:
    ElevatedLauncher(std::string executable_path, uid_t window_uid);
    ~ElevatedLauncher() override;
    ElevatedLauncher(const ElevatedLauncher&) = delete;
    ElevatedLauncher& operator=(const ElevatedLauncher&) = delete;

    Status launch() override;

private:
    std::string executable_path_;
    uid_t window_uid_;
    pid_t child_ = -1;
    int stdout_pipe_ = -1;
    int stderr_pipe_ = -1;
};

// The path quoted for a POSIX shell: '...' with each ' written as '\''.
std::string shell_quote(std::string_view text);

// do shell script "<'exe' --server uid, with \ and " backslash-escaped>" with administrator privileges
std::string osascript_statement(std::string_view executable_path, uid_t window_uid);

// The argument list that starts the helper: the launcher program first, no shell involved.
std::vector<std::string> helper_launch_command(std::string_view executable_path, uid_t window_uid);

// The full path of the running executable.
std::string own_executable_path();

}  // namespace corvane::writer
