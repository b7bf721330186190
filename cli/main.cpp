// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// corvanectl: switches and manages Corvane's host profiles from the command line.

#include "cli/process_memory.h"
#include "cli/verbs.h"

#include <csignal>
#include <iostream>

int main(int argc, char** argv)
{
    // A helper that has gone away must give an error, not end this program silently.
    std::signal(SIGPIPE, SIG_IGN);
    std::ios::sync_with_stdio(false);
    corvane::cli::prepare_heap_for_large_texts();
    corvane::cli::Io io{std::cin, std::cout, std::cerr};
    const int status = corvane::cli::run_corvanectl(std::vector<std::string>(argv + 1, argv + argc), io);
    std::cout.flush();
    return status;
}
