// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "writer/client/helper_launcher.h"

#include <cstring>
#include <string_view>

namespace corvane::writer {

namespace {

constexpr std::string_view HELPER_PREFIX = "Corvane helper: ";
constexpr std::string_view NOT_STARTED = ", so the background helper did not start";
constexpr std::string_view TRY_AGAIN = "then press Try again (Ctrl+R)";

// The output's lines without blanks around them, empty ones left out.
std::vector<std::string_view> lines_of(std::string_view output)
{
    std::vector<std::string_view> lines;
    while (!output.empty()) {
        const std::size_t end = output.find('\n');
        std::string_view line = output.substr(0, end);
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
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (line->substr(0, HELPER_PREFIX.size()) == HELPER_PREFIX)
            return line->substr(HELPER_PREFIX.size());
    }
    return std::nullopt;
}

std::string last_line(const std::vector<std::string_view>& lines)
{
    return lines.empty() ? std::string() : std::string(lines.back());
}

// pkexec (polkit 122) exits 126 when the prompt is dismissed and 127 for everything else it refuses;
// only its words tell those apart.
std::optional<LauncherEnd::Kind> pkexec_refusal(const LauncherExit& exit)
{
    if (exit.signalled)
        return std::nullopt;
    if (exit.code == 126)
        return LauncherEnd::Kind::dismissed;
    if (exit.code != 127)
        return std::nullopt;
    const std::string_view output = exit.output;
    if (mentions(output, "dismissed"))
        return LauncherEnd::Kind::dismissed;
    // Its own terminal prompt took a password that may well be right; polkit then refuses regardless.
    if (mentions(output, "No session for cookie"))
        return LauncherEnd::Kind::text_agent_fault;
    // With no agent registered, pkexec 122 tries a prompt of its own on the controlling terminal, and a
    // program started from a menu has none.
    if (mentions(output, "No authentication agent") || mentions(output, "Error creating textual authentication agent"))
        return LauncherEnd::Kind::no_agent;
    // pkexec asked polkit without an agent, then could not register its own for the same caller.
    if (mentions(output, "An authentication agent already exists"))
        return LauncherEnd::Kind::agent_unused;
    if (mentions(output, "Not authorized"))
        return LauncherEnd::Kind::not_authorized;
    return LauncherEnd::Kind::launcher_failed;
}

bool osascript_cancelled(const LauncherExit& exit)
{
    return mentions(exit.output, "User canceled") || mentions(exit.output, "-128");
}

std::string with_detail(std::string text, const std::string& detail)
{
    if (!detail.empty())
        text += ": " + detail;
    return text;
}

}  // namespace

LauncherEnd classify_launcher_exit(const LauncherExit& exit)
{
    const std::vector<std::string_view> lines = lines_of(exit.output);
    if (const std::optional<std::string_view> reason = helper_reason(lines))
        return {LauncherEnd::Kind::helper_reason, std::string(*reason)};

    if (exit.route == LaunchRoute::pkexec) {
        if (const std::optional<LauncherEnd::Kind> refusal = pkexec_refusal(exit)) {
            const bool says_more =
                *refusal == LauncherEnd::Kind::launcher_failed || *refusal == LauncherEnd::Kind::agent_unused;
            return {*refusal, says_more ? last_line(lines) : std::string()};
        }
    }
    if (exit.route == LaunchRoute::osascript && !exit.signalled && exit.code != 0)
        return osascript_cancelled(exit) ? LauncherEnd{LauncherEnd::Kind::dismissed, {}}
                                         : LauncherEnd{LauncherEnd::Kind::launcher_failed, last_line(lines)};
    if (!exit.signalled && exit.code == 0)
        return {LauncherEnd::Kind::stopped, {}};
    return {LauncherEnd::Kind::ended, last_line(lines)};
}

std::string launcher_exit_words(const LauncherExit& exit)
{
    if (exit.signalled)
        return "was ended by signal " + std::to_string(exit.code);
    if (exit.code < 0)
        return "ended";
    return "ended with exit status " + std::to_string(exit.code);
}

std::string launcher_exit_text(const LauncherExit& exit)
{
    const LauncherEnd end = classify_launcher_exit(exit);
    switch (end.kind) {
    case LauncherEnd::Kind::stopped:
        return "The background helper has stopped";
    case LauncherEnd::Kind::helper_reason:
        return "The background helper stopped: " + end.detail;
    case LauncherEnd::Kind::dismissed:
        return std::string(exit.route == LaunchRoute::osascript ? "The administrator prompt was cancelled"
                                                                : "The administrator prompt was dismissed") +
               std::string(NOT_STARTED);
    case LauncherEnd::Kind::not_authorized:
        return "Administrator rights were refused (not authorized)" + std::string(NOT_STARTED);
    // Starting Corvane again only raises this window, so the cure is the Try again command.
    case LauncherEnd::Kind::no_agent:
        return "No authentication agent is running to show the administrator prompt: start one, " +
               std::string(TRY_AGAIN);
    case LauncherEnd::Kind::text_agent_fault:
        return "pkexec's terminal prompt failed (No session for cookie): start an authentication agent, " +
               std::string(TRY_AGAIN);
    case LauncherEnd::Kind::agent_unused:
    case LauncherEnd::Kind::launcher_failed: {
        const std::string failed =
            exit.route == LaunchRoute::osascript
                ? "osascript could not start the background helper (" + launcher_exit_words(exit) + ")"
                : "pkexec could not start the background helper (exit status " + std::to_string(exit.code) + ")";
        return with_detail(failed, end.detail);
    }
    case LauncherEnd::Kind::ended:
        break;
    }
    return with_detail("The background helper " + launcher_exit_words(exit), end.detail);
}

}  // namespace corvane::writer
