// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace corvane::writer {

// This process's own environment, as posix_spawn takes it. The window module is a shared library, and
// on macOS a shared library cannot reach the `environ` variable directly.
char** process_environment();

}  // namespace corvane::writer
