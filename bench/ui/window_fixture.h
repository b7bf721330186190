// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "bench/ui/helper_listener.h"
#include "ui/app.h"
#include "ui/dialogs.h"

#include <QTemporaryDir>
#include <QWidget>

#include <cstddef>
#include <memory>
#include <string>

class QPlainTextEdit;

namespace corvane::bench {

// The window as a user with a large block list has it: a store holding a 200,000-line profile
// (enabled, so every sync carries it) and a small one, the stand-in helper listening, and the App
// shown on the offscreen platform. The save delay is long, so only the benchmark triggers saves.
class WindowFixture final {
public:
    static constexpr int BLOCK_LIST_LINES = 200'000;

    WindowFixture();
    ~WindowFixture();
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;

    // Empty when the window is up and talking to the listener; otherwise why not.
    const std::string& problem() const { return problem_; }

    ui::App& app() { return *app_; }
    QPlainTextEdit& editor() const { return *editor_; }
    const HelperListener& listener() const { return *listener_; }
    const std::string& large_id() const { return large_id_; }
    const std::string& small_id() const { return small_id_; }
    std::size_t large_content_bytes() const { return large_content_bytes_; }

private:
    QTemporaryDir dir_;
    std::string problem_;
    std::string large_id_;
    std::string small_id_;
    std::size_t large_content_bytes_ = 0;
    std::unique_ptr<HelperListener> listener_;
    std::unique_ptr<ui::Dialogs> dialogs_;
    std::unique_ptr<QWidget> root_;
    std::unique_ptr<ui::App> app_;
    QPlainTextEdit* editor_ = nullptr;
};

// "0.0.0.0 ad-<n>.tracker-<m>.example.com" lines, about 6 MB for 200,000 lines.
std::string block_list(int lines);

}  // namespace corvane::bench
