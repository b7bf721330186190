// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "tray/tray_profiles.h"

#include <vector>

class QMenu;

namespace corvane::tray {

// The text of an entry in the menu: a remote profile is marked as its row is in the window.
QString entry_text(const TrayEntry& entry);

// Fills `menu` (emptied first): the profiles without a group as check items, then each group under its
// name as radio items, then "All profiles off", the options as check items, "Open Corvane" and "Quit",
// each wired to `profiles`.
void fill_tray_menu(QMenu& menu, const std::vector<TrayEntry>& entries, const std::vector<TrayOption>& options,
                    TrayProfiles& profiles);

}  // namespace corvane::tray
