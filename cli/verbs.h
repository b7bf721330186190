// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "cli/command_line.h"

#include <iosfwd>
#include <string>

namespace corvane::cli {

struct Io {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

// Prints "corvanectl: <line>" on standard error and gives the failure status.
int fail(Io& io, const std::string& line);

// The verbs that only read.
int run_list(const Invocation& call, Io& io);
int run_show(const Invocation& call, Io& io);
int run_export(const Invocation& call, Io& io);
int run_status(const Invocation& call, Io& io);
int run_lookup(const Invocation& call, Io& io);

// The verbs that change the store or the hosts file.
int run_enable(const Invocation& call, Io& io);
int run_disable(const Invocation& call, Io& io);
int run_toggle(const Invocation& call, Io& io);
int run_use(const Invocation& call, Io& io);
int run_off(const Invocation& call, Io& io);
int run_group(const Invocation& call, Io& io);
int run_add(const Invocation& call, Io& io);
int run_set(const Invocation& call, Io& io);
int run_rename(const Invocation& call, Io& io);
int run_duplicate(const Invocation& call, Io& io);
int run_remove(const Invocation& call, Io& io);
int run_apply(const Invocation& call, Io& io);
int run_import(const Invocation& call, Io& io);

// The verbs of remote profiles (verbs_remote.cpp).
int run_add_remote(const Invocation& call, Io& io);
int run_refresh(const Invocation& call, Io& io);

// The hosts file's history (verbs_history.cpp).
int run_history(const Invocation& call, Io& io);
int run_restore(const Invocation& call, Io& io);

// Parses args (those after the program name) and runs the verb.
int run_corvanectl(const std::vector<std::string>& args, Io& io);

}  // namespace corvane::cli
