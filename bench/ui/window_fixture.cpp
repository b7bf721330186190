// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bench/ui/window_fixture.h"

#include "core/store/profile.h"
#include "core/store/profile_store.h"
#include "ui/hosts_editor.h"

#include <QPlainTextEdit>
#include <QTest>

#include <unistd.h>

#include <chrono>
#include <fstream>

namespace corvane::bench {

namespace {

// Nothing in the timed paths asks a question; an answer of no keeps any surprise harmless.
class NoDialogs final : public ui::Dialogs {
public:
    bool ask_yes_no(const QString&, const QString&) override { return false; }
    std::optional<QString> ask_text(const QString&, const QString&, const QString&) override { return std::nullopt; }
};

// The listener is up before the window starts, as a helper that already answers.
class NoLauncher final : public writer::HelperLauncher {
public:
    writer::LaunchResult launch() override { return writer::LaunchResult::started(writer::LaunchRoute::direct); }
    std::optional<writer::LauncherExit> poll_exit() override { return std::nullopt; }
};

}  // namespace

std::string block_list(int lines)
{
    std::string text;
    text.reserve(std::size_t(lines) * 40);
    for (int n = 0; n < lines; ++n)
        text += "0.0.0.0 ad-" + std::to_string(n) + ".tracker-" + std::to_string(n % 97) + ".example.com\n";
    return text;
}

WindowFixture::WindowFixture()
{
    if (!dir_.isValid()) {
        problem_ = "cannot create a temporary folder";
        return;
    }
    const std::string store_path = dir_.filePath(QStringLiteral("data.json")).toStdString();
    const std::string hosts_path = dir_.filePath(QStringLiteral("hosts")).toStdString();
    const std::string socket_path = dir_.filePath(QStringLiteral("sock")).toStdString();

    // In a scope of its own: the generated text and its profiles are gone before the window starts,
    // so the peak measured is the window's, not this fixture's copy of the block list.
    {
        std::string content = block_list(BLOCK_LIST_LINES);
        large_content_bytes_ = content.size();
        Profile large = make_profile("Block list", std::move(content));
        set_profile_checked(large, true);
        Profile small = make_profile("Dev", "127.0.0.2 api.test\n");
        large_id_ = std::string(profile_id(large));
        small_id_ = std::string(profile_id(small));
        if (const Status saved = ProfileStore(store_path).save({std::move(large), std::move(small)}); !saved) {
            problem_ = saved.error();
            return;
        }
    }
    std::ofstream(hosts_path) << "127.0.0.1 localhost\n10.0.0.1 api.test\n";

    listener_ = std::make_unique<HelperListener>(socket_path);
    if (!listener_->problem().empty()) {
        problem_ = listener_->problem();
        return;
    }

    ui::AppConfig config;
    config.store_path = store_path;
    config.hosts_path = hosts_path;
    config.socket_path = socket_path;
    config.save_delay = std::chrono::hours(1);
    config.probe_interval = std::chrono::milliseconds(500);
    config.trusted_helper_uid = ::getuid();
    dialogs_ = std::make_unique<NoDialogs>();
    root_ = std::make_unique<QWidget>();
    app_ = std::make_unique<ui::App>(*root_, config, *dialogs_, std::make_unique<NoLauncher>());
    root_->show();
    if (!QTest::qWaitForWindowExposed(root_.get())) {
        problem_ = "the window was never exposed";
        return;
    }
    editor_ = root_->findChild<QPlainTextEdit*>(QStringLiteral("text"));
    if (editor_ == nullptr) {
        problem_ = "the window has no editor named \"text\"";
        return;
    }
    // The Local Hosts view holds the enabled block list; start-up ends with its last slice in.
    while (static_cast<ui::HostsEditor*>(editor_)->loading())
        QCoreApplication::processEvents();
}

WindowFixture::~WindowFixture()
{
    if (app_)
        app_->on_close();
    app_.reset();
    root_.reset();
    listener_.reset();
}

}  // namespace corvane::bench
