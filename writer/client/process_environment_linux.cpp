// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "writer/client/process_environment.h"

extern char** environ;

namespace corvane::writer {

char** process_environment()
{
    return environ;
}

}  // namespace corvane::writer
