// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Find in a 200,000-line block list (about 6 MB): the first find of a new query, which goes over the
// whole text, the next find of the same query, a query found nowhere, and the count. The editor is the window's
// own, with its find bar, shown on the offscreen platform; registered after the window's benchmarks,
// so its second copy of the text stays out of their peak.

#include "bench/ui/window_fixture.h"
#include "ui/find_bar.h"
#include "ui/hosts_editor.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace {

struct FindFixture {
    QWidget pane;
    corvane::ui::HostsEditor* editor = nullptr;
    corvane::ui::FindBar* bar = nullptr;

    FindFixture()
    {
        auto* layout = new QVBoxLayout(&pane);
        editor = new corvane::ui::HostsEditor(&pane);
        bar = new corvane::ui::FindBar(*editor, &pane);
        layout->addWidget(bar);
        layout->addWidget(editor, 1);
        pane.resize(900, 600);
        pane.show();
        editor->load(
            QString::fromStdString(corvane::bench::block_list(corvane::bench::WindowFixture::BLOCK_LIST_LINES)));
        editor->finish_loading();
        bar->open_find();
        QCoreApplication::processEvents();
    }

    void find_next(const QString& query)
    {
        bar->find_field()->setText(query);
        bar->find_next();
    }
};

FindFixture& fixture()
{
    static auto* made = new FindFixture;
    return *made;
}

void BM_FindNextNewQuery(benchmark::State& state)
{
    FindFixture& find = fixture();
    std::int64_t count = 0;
    for (auto _ : state)
        find.find_next((count++ % 2 == 0) ? QStringLiteral("tracker-42.example")
                                          : QStringLiteral("tracker-43.example"));
    if (!find.editor->textCursor().selectedText().contains(QStringLiteral("tracker-4")))
        state.SkipWithError("nothing found");
}
BENCHMARK(BM_FindNextNewQuery)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The count ("3 of 2,062") of a new query, made once the user pauses: one pass over the whole text.
void BM_CountNewQuery(benchmark::State& state)
{
    FindFixture& find = fixture();
    std::int64_t count = 0;
    int matches = 0;
    for (auto _ : state) {
        find.bar->find_field()->setText((count++ % 2 == 0) ? QStringLiteral("tracker-42.example")
                                                           : QStringLiteral("tracker-43.example"));
        find.bar->find_next();
        matches = find.bar->match_count();
    }
    state.counters["matches"] = matches;
}
BENCHMARK(BM_CountNewQuery)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_FindNextSameQuery(benchmark::State& state)
{
    FindFixture& find = fixture();
    find.find_next(QStringLiteral("tracker-42.example"));
    for (auto _ : state)
        find.bar->find_next();
    state.counters["matches"] = find.bar->match_count();
}
BENCHMARK(BM_FindNextSameQuery)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

void BM_FindNextNowhere(benchmark::State& state)
{
    FindFixture& find = fixture();
    std::int64_t count = 0;
    for (auto _ : state)
        find.find_next((count++ % 2 == 0) ? QStringLiteral("absent-a.test") : QStringLiteral("absent-b.test"));
    if (find.bar->match_count() != 0)
        state.SkipWithError("found what is not there");
}
BENCHMARK(BM_FindNextNowhere)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// With every match of the text marked on screen and counted, including the repaint.
void BM_FindNextRepaint(benchmark::State& state)
{
    FindFixture& find = fixture();
    std::int64_t count = 0;
    for (auto _ : state) {
        find.find_next((count++ % 2 == 0) ? QStringLiteral("example") : QStringLiteral("0.0.0.0"));
        find.editor->viewport()->repaint();
        find.pane.repaint();
    }
    state.counters["matches"] = find.bar->match_count();
}
BENCHMARK(BM_FindNextRepaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

namespace {

void BM_FindNextNewQueryMatchCase(benchmark::State& state)
{
    FindFixture& find = fixture();
    find.bar->case_box()->setChecked(true);
    std::int64_t count = 0;
    for (auto _ : state)
        find.find_next((count++ % 2 == 0) ? QStringLiteral("tracker-42.example")
                                          : QStringLiteral("tracker-43.example"));
    find.bar->case_box()->setChecked(false);
    state.counters["matches"] = find.bar->match_count();
}
BENCHMARK(BM_FindNextNewQueryMatchCase)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace
