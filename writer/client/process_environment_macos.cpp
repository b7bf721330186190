// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "writer/client/process_environment.h"

#include <crt_externs.h>

namespace corvane::writer {

char** process_environment()
{
    return *_NSGetEnviron();
}

}  // namespace corvane::writer
