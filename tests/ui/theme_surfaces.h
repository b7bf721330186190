// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "tests/ui/ui_test_support.h"
#include "tray/tray_icon.h"
#include "tray/tray_profiles.h"
#include "ui/dialogs.h"

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace corvane::ui::test {

// The tray's menu as a user with two groups and both preferences on sees it.
class SampleTrayProfiles final : public tray::TrayProfiles {
public:
    std::vector<tray::TrayEntry> entries() const override;
    std::vector<tray::TrayOption> options() const override;
    void switch_profile(std::size_t, bool) override {}
    void set_option(std::size_t, bool) override {}
    void switch_all_off() override {}
    void open_window() override {}
    void quit() override {}
};

// A window on a few profiles with a history of several versions, its real dialogs and a tray menu:
// everything a surface needs to be opened as the user opens it.
class SurfaceWorld {
public:
    // Builds the window and makes its versions; check `ready` before use.
    SurfaceWorld();

    AppFixture fixture;
    std::unique_ptr<QtDialogs> dialogs;
    SampleTrayProfiles tray_profiles;
    std::unique_ptr<tray::Tray> tray;
    bool ready = false;
};

// Runs while the surface shows, before it is closed again.
using Inspect = std::function<void(QWidget& surface)>;

// A dialog, menu or tooltip that must wear the dark theme, and the colours it must show.
struct ThemedSurface {
    const char* name;  // also the screenshot's file name
    const char* background;
    const char* text;
    std::function<void(SurfaceWorld&, const Inspect&)> open;
};

const std::vector<ThemedSurface>& themed_surfaces();

}  // namespace corvane::ui::test
