// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A switch chosen in the tray's menu, end to end: from the menu's entry to the helper's answer that the
// new /etc/hosts is on disk, with the 200,000-line block list switched on (the whole 8 MB text written)
// and off. As root, in a private mount namespace with /etc/hosts, the helper's journal and the store on
// the real disk (a regular /etc/hosts, renamed over), the real window's App and the real helper.
// Single switches, so that the median over the repetitions is the median switch.

#include "bench/cli/disk_layout.h"
#include "bench/core/block_list_fixture.h"
#include "core/base/constants.h"
#include "core/hosts/hosts_document.h"
#include "core/store/profile_store.h"
#include "tests/support/private_namespace.h"
#include "ui/app.h"
#include "ui/app_tray.h"
#include "ui/dialogs.h"
#include "writer/client/helper_client.h"
#include "writer/client/helper_launcher.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr const char* NAMESPACE_MARK = "CORVANE_TRAY_BENCH_NAMESPACE";
std::string setup_problem;
std::string hosts_text;
corvane::ProfileList profiles;

// Every question is answered yes, as a user who chose the entry would.
class YesDialogs final : public corvane::ui::Dialogs {
public:
    bool ask_yes_no(const QString&, const QString&) override { return true; }
    std::optional<QString> ask_text(const QString&, const QString&, const QString&) override { return std::nullopt; }
};

// The window as the shipped program builds it, with its tray, on a data folder on disk.
struct TrayStage {
    std::unique_ptr<corvane::bench::DiskLayout> layout;
    QWidget root;
    YesDialogs dialogs;
    std::unique_ptr<corvane::ui::App> app;
    std::unique_ptr<corvane::ui::AppTray> tray;
    int written = 0;
    std::string problem;
};
std::unique_ptr<TrayStage> stage;

TrayStage& tray_stage()
{
    if (stage)
        return *stage;
    stage = std::make_unique<TrayStage>();
    stage->layout =
        std::make_unique<corvane::bench::DiskLayout>(corvane::bench::DiskLayout::Hosts::regular_file, hosts_text);
    stage->problem = stage->layout->problem();
    if (!stage->problem.empty())
        return *stage;
    const std::string home = stage->layout->scratch() + "/home";
    const std::string folder = home + "/.local/share/Corvane";
    std::filesystem::create_directories(folder);
    ::setenv("HOME", home.c_str(), 1);
    if (corvane::Status saved = corvane::ProfileStore(folder + "/data.json").save(profiles); !saved) {
        stage->problem = "cannot write the store on disk: " + saved.error();
        return *stage;
    }
    std::vector<std::string> environment = corvane::writer::ElevatedLauncher::helper_environment();
    for (std::string& entry : environment) {
        if (entry.rfind("HOME=", 0) == 0)
            entry = "HOME=" + home;
    }
    corvane::ui::AppConfig config;
    config.store_path = folder + "/data.json";
    config.hosts_path = std::string(corvane::HOSTS_FILE);
    config.socket_path = std::string(corvane::SOCKET_PATH);
    config.save_delay = std::chrono::milliseconds(1500);
    config.probe_interval = std::chrono::milliseconds(20);
    config.trusted_helper_uid = 0;
    stage->app = std::make_unique<corvane::ui::App>(
        stage->root, config, stage->dialogs,
        std::make_unique<corvane::writer::ElevatedLauncher>(CORVANE_EXECUTABLE, 0, environment));
    stage->tray = std::make_unique<corvane::ui::AppTray>(*stage->app, folder + "/preferences.json", CORVANE_EXECUTABLE);
    QObject::connect(stage->app.get(), &corvane::ui::App::hosts_written, [] { ++stage->written; });
    const corvane::writer::HelperClient client(std::string(corvane::SOCKET_PATH), 0);
    QElapsedTimer waited;
    waited.start();
    while (!client.probe().has_value() && waited.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!client.probe().has_value())
        stage->problem = "the helper did not start";
    return *stage;
}

QAction* block_list_entry(TrayStage& tray)
{
    for (QAction* action : tray.tray->tray().menu().actions()) {
        if (action->text() == QStringLiteral("Block list"))
            return action;
    }
    return nullptr;
}

// Chooses the block list's entry and waits for the helper's answer; false when none came.
bool choose_block_list(TrayStage& tray)
{
    QAction* entry = block_list_entry(tray);
    if (entry == nullptr)
        return false;
    const int before = tray.written;
    entry->trigger();
    QElapsedTimer waited;
    waited.start();
    while (tray.written == before && waited.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    // The menu is filled again from the profiles, once the loop runs.
    QApplication::processEvents();
    return tray.written > before;
}

void BM_TraySwitch(benchmark::State& state, bool on)
{
    if (!setup_problem.empty()) {
        state.SkipWithError(setup_problem.c_str());
        return;
    }
    TrayStage& tray = tray_stage();
    if (!tray.problem.empty()) {
        state.SkipWithError(tray.problem.c_str());
        return;
    }
    for (auto _ : state) {
        // The list is on at the start: switching it on times the second switch.
        const bool is_on = block_list_entry(tray) != nullptr && block_list_entry(tray)->isChecked();
        if (is_on == on) {
            state.PauseTiming();
            const bool set_back = choose_block_list(tray);
            state.ResumeTiming();
            if (!set_back) {
                state.SkipWithError("the switch back was not written");
                break;
            }
        }
        if (!choose_block_list(tray)) {
            state.SkipWithError("the switch was not written");
            break;
        }
    }
}

}  // namespace

BENCHMARK_CAPTURE(BM_TraySwitch, block_list_on, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_TraySwitch, block_list_off, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    const corvane::bench::BlockListFixture fixture = corvane::bench::make_block_list_fixture();
    hosts_text = corvane::compose_hosts_text(fixture.base, fixture.profiles);
    profiles = fixture.profiles;
    setup_problem = corvane::test::enter_private_namespace(argv, NAMESPACE_MARK, hosts_text);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int result = 0;
    {
        QApplication application(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        if (stage && stage->app)
            stage->app->on_close();
        stage.reset();
    }
    return result;
}
