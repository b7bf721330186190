// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <string>

namespace corvane {

// Text from a server or the network stack, shown in the bar: one short line of printable characters.
std::string printable(const QString& text);

}  // namespace corvane
