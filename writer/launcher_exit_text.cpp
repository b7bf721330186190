/*
 * Turns the way the launcher child ended into one sentence for the user, taking the most specific
 * evidence first. The output is split into trimmed lines, and a reason printed by the helper
 * itself wins over everything else. Failing that, the launch route decides which exit codes and
 * phrases point to the prompt or the launcher. Cases that no route claims fall through to a
 * general sentence built from the exit status and the last output line.
 */
#include "helper_launcher.h"

#include <cstring>
#include <string_view>

namespace corvane::writer {

namespace {

constexpr std::string_view HELPER_PREFIX = "Corvane helper: ";
constexpr std::string_view NOT_STARTED = ", so the background helper did not start";

// The output's lines without blanks around them, empty ones left out.
std::vector<std::string_view> lines_of(std::string_view output)
{
    // The views point into the caller's output, so they are valid only as long as that text.
    // "a\n\n b \r\n" yields "a" and "b".
    std::vector<std::string_view> lines;
    while (!output.empty()) {
        const std::size_t end = output.find('\n');
        std::string_view line = output.substr(0, end);
        // A last line without a line feed is taken whole, and the emptied output ends the loop.
        output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
        while (!line.empty() && std::strchr(" \t\r", line.front()) != nullptr)
            line.remove_prefix(1);
        while (!line.empty() && std::strchr(" \t\r", line.back()) != nullptr)
            line.remove_suffix(1);
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

bool mentions(std::string_view output, std::string_view words)
{
    return output.find(words) != std::string_view::npos;
}

// The helper's own last word: what it says is the most precise reason there is.
std::optional<std::string_view> helper_reason(const std::vector<std::string_view>& lines)
{
    // Searched from the end so that the latest reason wins. The prefix ends in a blank and lines
    // are trimmed, so a match always has at least one character after it.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (line->substr(0, HELPER_PREFIX.size()) == HELPER_PREFIX)
            return line->substr(HELPER_PREFIX.size());
    }
    return std::nullopt;
}

std::string exit_words(const LauncherExit& exit)
{
    if (exit.signalled)
        return "was ended by signal " + std::to_string(exit.code);
    // A negative code is not shown to the user as a number.
    if (exit.code < 0)
        return "ended";
    return "ended with exit status " + std::to_string(exit.code);
}

std::string with_last_line(std::string text, const std::vector<std::string_view>& lines)
{
    if (!lines.empty()) {
        text += ": ";
        text += lines.back();
    }
    return text;
}

}  // namespace

std::string launcher_exit_text(const LauncherExit& exit)
{
    const std::vector<std::string_view> lines = lines_of(exit.output);
    if (const std::optional<std::string_view> reason = helper_reason(lines))
        return "The background helper stopped: " + std::string(*reason);

    const std::string_view output = exit.output;
    // Each route returns only for endings it can attribute to the prompt or the launcher; a break
    // leads to the general sentences below.
    switch (exit.route) {
    case LaunchRoute::pkexec:
        if (exit.signalled)
            break;
        // 126: the prompt was dismissed; 127: not authorized, no agent, or pkexec could not run.
        if (exit.code == 126 || (exit.code == 127 && mentions(output, "dismissed")))
            return "The administrator prompt was dismissed" + std::string(NOT_STARTED);
        if (exit.code == 127 && mentions(output, "No authentication agent"))
            return "No administrator prompt could be shown (no authentication agent is running)" +
                   std::string(NOT_STARTED);
        if (exit.code == 127 && mentions(output, "Not authorized"))
            return "Administrator rights were refused (not authorized)" + std::string(NOT_STARTED);
        // Status 127 covers several causes, so this stays after the phrase checks and quotes the
        // last line as the only further hint.
        if (exit.code == 127)
            return with_last_line("pkexec could not start the background helper (exit status 127)", lines);
        break;
    case LaunchRoute::osascript:
        // -128 is the AppleScript error number for a user cancelling, matched as well as the
        // English words.
        if (!exit.signalled && exit.code != 0 && (mentions(output, "User canceled") || mentions(output, "-128")))
            return "The administrator prompt was cancelled" + std::string(NOT_STARTED);
        if (!exit.signalled && exit.code != 0)
            return with_last_line("osascript could not start the background helper (" + exit_words(exit) + ")",
                                  lines);
        break;
    case LaunchRoute::direct:
        break;
    }
    if (!exit.signalled && exit.code == 0)
        return "The background helper has stopped";
    // With the pkexec route, status 3 and a last line "bind failed", this gives "The background
    // helper ended with exit status 3: bind failed".
    return with_last_line("The background helper " + exit_words(exit), lines);
}

}  // namespace corvane::writer
