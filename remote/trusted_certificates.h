// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

namespace corvane {

// Certificates the program added to Qt's default TLS configuration, as PEM ("" for none): downloads
// trust them as well as the system's, so one setting of trust holds for every connection the program
// makes. Safe from any thread; the first call loads Qt's TLS backend.
std::string added_trusted_certificates();

}  // namespace corvane
