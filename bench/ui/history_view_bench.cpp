// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The History view over fifty kept versions of the 200,000-line block list (about 8 MB each): opening
// the view up to its list on screen, and selecting a version up to its diff on screen, for the newest
// version (a few changed lines) and for the oldest (about 5 MB: some 70,000 lines fewer).

#include "bench/ui/window_fixture.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using corvane::bench::WindowFixture;

namespace {

constexpr int VERSIONS = 50;
// Lines the oldest version lacks against the newest; each newer version lacks fewer.
constexpr std::size_t LINES_MISSING_PER_VERSION = 1'500;

WindowFixture* window = nullptr;
std::string history_problem;

std::vector<std::string_view> split_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, stop - start));
        start = stop;
    }
    return lines;
}

// Version k (1 the oldest) of the composed hosts text: a run of block-list lines missing, fewer the
// newer the version, and a few lines of its own changed, as a list refreshed now and then has them.
std::string version_text(const std::vector<std::string_view>& lines, int k)
{
    const std::size_t missing = std::size_t(VERSIONS - k) * LINES_MISSING_PER_VERSION;
    const std::size_t first_missing = lines.size() / 3;
    std::string text;
    text.reserve(lines.size() * 40);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i >= first_missing && i < first_missing + missing)
            continue;
        std::string_view line = lines[i];
        if (i > 100 && i % 9973 == std::size_t(k) && line.starts_with("0.0.0.0 ")) {
            text += "0.0.0.1 ";
            line.remove_prefix(8);
        }
        text += line;
    }
    return text;
}

// Keeps VERSIONS versions in the window's history and puts the newest, with one more edit, in the
// hosts file the view compares them with.
void keep_versions()
{
    const std::string current = window->app().state().compose();
    const std::vector<std::string_view> lines = split_lines(current);
    for (int k = 1; k <= VERSIONS; ++k) {
        const std::string text = version_text(lines, k);
        if (const corvane::Status kept =
                window->app().history().store().record(text, "Refreshed Block list", 1'700'000'000 + k);
            !kept) {
            history_problem = kept.error();
            return;
        }
    }
    std::ofstream(window->app().config().hosts_path) << version_text(lines, VERSIONS + 1);
}

QDialog* history_dialog()
{
    return window->app().root().findChild<QDialog*>(QStringLiteral("history_dialog"));
}

bool ready(benchmark::State& state)
{
    if (window == nullptr || !window->problem().empty() || !history_problem.empty()) {
        state.SkipWithError(window == nullptr            ? "no window"
                            : !window->problem().empty() ? window->problem().c_str()
                                                         : history_problem.c_str());
        return false;
    }
    return true;
}

void close_view()
{
    if (QDialog* dialog = history_dialog())
        dialog->hide();
    QCoreApplication::processEvents();
}

// The diff of the selected version is on screen once the summary compares it with the file.
bool diff_shown(QDialog& dialog, const QString& title)
{
    const auto* summary = dialog.findChild<QLabel*>(QStringLiteral("history_summary"));
    return summary != nullptr && summary->text().startsWith(title + QStringLiteral(" · ")) &&
           summary->text().contains(QStringLiteral("\nAgainst "));
}

// Waits as the application's loop does, asleep until an event comes (the view's reading done, or the
// window's own timers): a busy loop would take a core from the reading on a machine of two.
void wait_for_diff(QDialog& dialog, const QString& title)
{
    QElapsedTimer waited;
    waited.start();
    while (!diff_shown(dialog, title) && waited.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
}

// Between rounds: the view done with everything it reads after the diff (its text). A view that
// reads nothing after it has no such property.
void wait_until_idle(QDialog& dialog)
{
    QElapsedTimer waited;
    waited.start();
    while (dialog.property("loading").toBool() && waited.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
}

// From the user's Ctrl+Shift+H to the list of versions painted.
void BM_HistoryOpenToList(benchmark::State& state)
{
    if (!ready(state))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        close_view();
        state.ResumeTiming();

        window->app().open_history();
        QDialog* dialog = history_dialog();
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("history_list"));
        if (list->count() != VERSIONS) {
            state.SkipWithError("the list does not show every version");
            break;
        }
        list->repaint();
        QCoreApplication::processEvents();

        state.PauseTiming();
        // The newest version is left to come in before the next round.
        wait_for_diff(*dialog, QStringLiteral("Version %1").arg(VERSIONS));
        wait_until_idle(*dialog);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HistoryOpenToList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// From the same keystroke to the newest version's diff on screen.
void BM_HistoryOpenToNewestDiff(benchmark::State& state)
{
    if (!ready(state))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        close_view();
        state.ResumeTiming();

        window->app().open_history();
        wait_for_diff(*history_dialog(), QStringLiteral("Version %1").arg(VERSIONS));

        state.PauseTiming();
        wait_until_idle(*history_dialog());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HistoryOpenToNewestDiff)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// From a click on a version to its diff painted. Argument: the row (0 the newest; VERSIONS - 1 the
// oldest, some 70,000 lines shorter than the file).
void BM_HistorySelectToDiff(benchmark::State& state)
{
    if (!ready(state))
        return;
    const int row = int(state.range(0));
    window->app().open_history();
    QDialog* dialog = history_dialog();
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("history_list"));
    const int other = row == 0 ? 1 : 0;
    const QString title = QStringLiteral("Version %1").arg(VERSIONS - row);
    const QString other_title = QStringLiteral("Version %1").arg(VERSIONS - other);
    for (auto _ : state) {
        state.PauseTiming();
        list->setCurrentRow(other);
        wait_for_diff(*dialog, other_title);
        wait_until_idle(*dialog);
        state.ResumeTiming();

        list->setCurrentRow(row);
        wait_for_diff(*dialog, title);
        dialog->repaint();

        state.PauseTiming();
        wait_until_idle(*dialog);
        state.ResumeTiming();
    }
    const auto* summary = dialog->findChild<QLabel*>(QStringLiteral("history_summary"));
    std::fprintf(stderr, "row %d: %s\n", row, qPrintable(summary->text()));
}
BENCHMARK(BM_HistorySelectToDiff)
    ->Arg(0)
    ->Arg(VERSIONS - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    auto fixture = std::make_unique<WindowFixture>();
    window = fixture.get();
    if (!fixture->problem().empty())
        std::fprintf(stderr, "corvane_history_view_bench: %s\n", fixture->problem().c_str());
    else
        keep_versions();
    if (!history_problem.empty())
        std::fprintf(stderr, "corvane_history_view_bench: %s\n", history_problem.c_str());

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    window = nullptr;
    fixture.reset();
    return 0;
}
