// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// How the window copes with a 200,000-line profile (about 7.7 MB): selecting it, one keystroke in it
// (with the highlighting and the line checks at work), the autosave up to the text having reached the
// helper, and the window process's peak memory.

#include "bench/support/memory_probe.h"
#include "bench/ui/window_fixture.h"
#include "ui/find_bar.h"
#include "ui/hosts_editor.h"
#include "ui/text_lines.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <cstdio>
#include <memory>

using corvane::bench::WindowFixture;

namespace {

WindowFixture* window = nullptr;
std::size_t rss_before_window = 0;
std::size_t peak_after_start = 0;
std::size_t rss_after_start = 0;

constexpr double MB = 1024.0 * 1024.0;

bool window_ready(benchmark::State& state)
{
    if (window == nullptr || !window->problem().empty()) {
        state.SkipWithError(window == nullptr ? "no window" : window->problem().c_str());
        return false;
    }
    return true;
}

corvane::ui::HostsEditor& hosts_editor()
{
    return static_cast<corvane::ui::HostsEditor&>(window->editor());
}

// What the application's event loop does between two user actions, which processEvents() alone does
// not: objects given to deleteLater() (the list's rows rebuilt on a switch, for one) are deleted only
// by a running loop, so without this every switch would leave its old rows in the measured memory.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void wait_for_full_load()
{
    while (hosts_editor().loading())
        QCoreApplication::processEvents();
    settle();
}

void show_large_profile_at_first_line()
{
    if (!window->app().is_current(window->large_id()))
        window->app().select_profile(window->large_id());
    wait_for_full_load();
    QPlainTextEdit& editor = window->editor();
    editor.activateWindow();
    editor.setFocus();
    QTextCursor cursor = editor.textCursor();
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::EndOfBlock);
    editor.setTextCursor(cursor);
    QCoreApplication::processEvents();
}

// The window sends from its event loop (the link never blocks), so the loop runs while waiting.
bool wait_for_message_after(std::size_t already_read)
{
    QElapsedTimer waited;
    waited.start();
    while (window->listener().messages_read() <= already_read) {
        if (waited.elapsed() > 30'000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// One character typed, then taken back on the next call, so the text keeps its size.
void type_or_erase(std::int64_t count)
{
    if (count % 2 == 0)
        QTest::keyClick(&window->editor(), Qt::Key_X);
    else
        QTest::keyClick(&window->editor(), Qt::Key_Backspace);
}

void report_memory(benchmark::State& state)
{
    state.counters["rss_MB"] = double(corvane::bench::current_rss_bytes()) / MB;
    state.counters["peak_rss_MB"] = double(corvane::bench::peak_rss_bytes()) / MB;
}

void check_large_profile_loaded(benchmark::State& state)
{
    const int expected_lines = WindowFixture::BLOCK_LIST_LINES + 1;  // the final line feed opens one more
    if (corvane::ui::line_count(*window->editor().document()) != expected_lines)
        state.SkipWithError("the editor does not hold the large profile");
}

// Until the first screenful is painted: what the user waits for after the click.
void BM_SelectLargeProfile(benchmark::State& state)
{
    if (!window_ready(state))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        window->app().select_profile(window->small_id());
        settle();
        state.ResumeTiming();

        window->app().select_profile(window->large_id());
        window->editor().viewport()->repaint();

        state.PauseTiming();
        wait_for_full_load();
        state.ResumeTiming();
    }
    check_large_profile_loaded(state);
    report_memory(state);
}
BENCHMARK(BM_SelectLargeProfile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// Until the last slice is in, the later ones appended from the event loop.
void BM_SelectLargeProfileFullLoad(benchmark::State& state)
{
    if (!window_ready(state))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        window->app().select_profile(window->small_id());
        settle();
        state.ResumeTiming();

        window->app().select_profile(window->large_id());
        window->editor().viewport()->repaint();
        wait_for_full_load();
    }
    check_large_profile_loaded(state);
    report_memory(state);
}
BENCHMARK(BM_SelectLargeProfileFullLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_KeystrokeInLargeProfile(benchmark::State& state)
{
    if (!window_ready(state))
        return;
    show_large_profile_at_first_line();
    std::int64_t count = 0;
    for (auto _ : state) {
        type_or_erase(count++);
        QCoreApplication::processEvents();
        // The platform delivers the repaint on its own frame timer, after processEvents has returned;
        // painting the editor's view here counts it as well, whole, as an upper bound.
        window->editor().viewport()->repaint();
    }
    if (!window->editor().document()->firstBlock().text().endsWith(QStringLiteral(".example.com")))
        state.SkipWithError("the keystrokes did not land on the first line");
    // Timed with the colours and the line checks at work: the line typed in is styled again each time.
    if (window->editor().document()->firstBlock().layout()->formats().isEmpty())
        state.SkipWithError("the first line carries no highlighting");
    report_memory(state);
}
BENCHMARK(BM_KeystrokeInLargeProfile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

// The same halfway down, where a later slice joined the lines into blocks: the keystroke lays out and
// styles the whole block the line shares with its neighbours.
void BM_KeystrokeDeepInLargeProfile(benchmark::State& state)
{
    if (!window_ready(state))
        return;
    show_large_profile_at_first_line();
    QPlainTextEdit& editor = window->editor();
    const corvane::ui::TextLine line =
        corvane::ui::line_number(*editor.document(), WindowFixture::BLOCK_LIST_LINES / 2);
    QTextCursor cursor(editor.document());
    cursor.setPosition(line.start + int(line.text.size()));
    editor.setTextCursor(cursor);
    editor.centerCursor();
    QCoreApplication::processEvents();
    if (!editor.textCursor().block().text().contains(QChar(QChar::LineSeparator)))
        state.SkipWithError("the line is not in a block of joined lines");
    std::int64_t count = 0;
    for (auto _ : state) {
        type_or_erase(count++);
        QCoreApplication::processEvents();
        editor.viewport()->repaint();
    }
    if (editor.textCursor().block().layout()->formats().isEmpty())
        state.SkipWithError("the line carries no highlighting");
    report_memory(state);
}
BENCHMARK(BM_KeystrokeDeepInLargeProfile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

void BM_AutosaveToHelper(benchmark::State& state)
{
    if (!window_ready(state))
        return;
    show_large_profile_at_first_line();
    std::int64_t count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        type_or_erase(count++);  // the save then has an edit to copy, as after real typing
        QCoreApplication::processEvents();
        const std::size_t already_read = window->listener().messages_read();
        state.ResumeTiming();

        window->app().trigger_save();
        if (!wait_for_message_after(already_read)) {
            state.SkipWithError("the text never reached the listener");
            return;
        }
    }
    if (window->listener().last_message_size() < window->large_content_bytes())
        state.SkipWithError("the text sent did not hold the large profile");
    state.counters["sent_MB"] = double(window->listener().last_message_size()) / MB;
    report_memory(state);
}
BENCHMARK(BM_AutosaveToHelper)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// Registered last, so the peak covers every run above.
void BM_PeakMemory(benchmark::State& state)
{
    if (!window_ready(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(window);
    const double text_bytes = double(window->large_content_bytes());
    const std::size_t peak = corvane::bench::peak_rss_bytes();
    state.counters["text_MB"] = text_bytes / MB;
    state.counters["rss_before_window_MB"] = double(rss_before_window) / MB;
    state.counters["peak_after_start_MB"] = double(peak_after_start) / MB;
    state.counters["rss_after_start_MB"] = double(rss_after_start) / MB;
    state.counters["peak_rss_MB"] = double(peak) / MB;
    state.counters["peak_per_text"] = double(peak) / text_bytes;
    state.counters["window_share_per_text"] = double(peak - rss_before_window) / text_bytes;
}
BENCHMARK(BM_PeakMemory)->Iterations(1);

// Replace All of a word on every line of the large profile, from the click until the bar's label says
// what was done and the view is painted again. The count the bar showed before the click is ready, as
// it is for a user who looked at it; the replacement is taken back by Undo between runs. Registered after
// the peak, since the undo history it leaves behind would add to it.
void BM_ReplaceAllInLargeProfile(benchmark::State& state)
{
    if (!window_ready(state))
        return;
    show_large_profile_at_first_line();
    auto* bar = window->editor().window()->findChild<corvane::ui::FindBar*>();
    auto* label = bar != nullptr ? bar->findChild<QLabel*>(QStringLiteral("find_count")) : nullptr;
    if (label == nullptr) {
        state.SkipWithError("the window has no find bar with its count");
        return;
    }
    bar->open_replace();
    bar->find_field()->setText(QStringLiteral("example"));
    bar->replace_field()->setText(QStringLiteral("sample"));
    bar->find_next();  // as Enter in the find field: the query is taken
    const QString done = QStringLiteral("Replaced 200,000");
    for (auto _ : state) {
        state.PauseTiming();
        if (bar->match_count() != WindowFixture::BLOCK_LIST_LINES) {
            state.SkipWithError("the profile does not hold a match on every line");
            return;
        }
        settle();
        state.ResumeTiming();

        bar->replace_all();
        QCoreApplication::processEvents();
        label->repaint();
        window->editor().viewport()->repaint();

        state.PauseTiming();
        if (bar->count_text() != done) {
            state.SkipWithError(qPrintable(QStringLiteral("the label said \"%1\"").arg(bar->count_text())));
            return;
        }
        window->editor().undo();
        settle();
        state.ResumeTiming();
    }
    if (!window->editor().document()->firstBlock().text().endsWith(QStringLiteral(".example.com")))
        state.SkipWithError("one undo did not take the replacement back");
    bar->close_bar();
    report_memory(state);
}
BENCHMARK(BM_ReplaceAllInLargeProfile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The toolkit's own floor for the select figure: a bare QPlainTextEdit taking the same text, with
// nothing of the App around it. Registered after the peak, since its document would add to it.
void BM_BarePlainTextEditLoad(benchmark::State& state)
{
    if (!window_ready(state))
        return;
    const QString large = QString::fromStdString(corvane::bench::block_list(WindowFixture::BLOCK_LIST_LINES));
    QPlainTextEdit editor;
    editor.setLineWrapMode(QPlainTextEdit::NoWrap);
    editor.resize(700, 560);
    editor.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        editor.setPlainText(QStringLiteral("127.0.0.2 api.test\n"));
        QCoreApplication::processEvents();
        state.ResumeTiming();

        editor.setPlainText(large);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_BarePlainTextEditLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    rss_before_window = corvane::bench::current_rss_bytes();
    auto fixture = std::make_unique<WindowFixture>();
    window = fixture.get();
    peak_after_start = corvane::bench::peak_rss_bytes();
    rss_after_start = corvane::bench::current_rss_bytes();
    if (!fixture->problem().empty())
        std::fprintf(stderr, "corvane_ui_bench: %s\n", fixture->problem().c_str());

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    window = nullptr;
    fixture.reset();
    return 0;
}
