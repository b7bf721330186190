// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace corvane::platform {

// Reads a decimal number as strtod does in the "C" locale, whatever the process's locale is (the
// window's may use a decimal comma): a value out of range becomes infinity or zero as its sign and
// exponent say.
double parse_c_locale_double(const char* text);

}  // namespace corvane::platform
