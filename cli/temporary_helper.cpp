#include "temporary_helper.h"

#include "protocol.h"
#include "sync.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

extern char** environ;

namespace corvane::cli {

namespace {

std::string exit_description(int status)
{
    if (WIFEXITED(status)) {
        const int code = WEXITSTATUS(status);
        if (code == 126 || code == 127)
            return "the administrator password was not given (pkexec exit status " + std::to_string(code) + ")";
        return "the helper ended with exit status " + std::to_string(code);
    }
    if (WIFSIGNALED(status))
        return "the helper ended by signal " + std::to_string(WTERMSIG(status));
    return "the helper ended";
}

void wait_for(pid_t child)
{
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

Status sync_through_temporary_helper(const std::string& helper_path, std::string_view text)
{
    std::vector<std::string> words = {"pkexec", helper_path, std::string(writer::SERVER_SWITCH),
                                      std::to_string(::getuid())};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t child = -1;
    // The terminal stays the child's, so pkexec can ask for the password there.
    if (const int error = ::posix_spawnp(&child, "pkexec", nullptr, nullptr, argv.data(), environ); error != 0)
        return Status::failure("cannot start pkexec: " + errno_description(error));

    const writer::HelperClient helper = system_helper();
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child)
            return Status::failure(exit_description(status));
        if (helper.probe())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    const Status sent = send_to_helper(helper, text);
    // The helper has answered for the text by now; the stop word ends it, and nobody is left running.
    helper.send_stop();
    wait_for(child);
    return sent;
}

}  // namespace corvane::cli
