// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/platform/c_locale_number.h"

#include <locale.h>
#include <stdlib.h>
#include <xlocale.h>

namespace corvane::platform {

// Parses with strtod_l and a "C" locale made once, on the first call, and then kept; strtod steps
// in if making it fails.
double parse_c_locale_double(const char* text)
{
    static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", nullptr);
    return c_locale != nullptr ? ::strtod_l(text, nullptr, c_locale) : ::strtod(text, nullptr);
}

}  // namespace corvane::platform
