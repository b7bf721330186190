// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Speed of the hosts model on a 200,000-line block list; `--measure-memory` reports peak memory.

#include "bench/core/block_list_fixture.h"
#include "bench/support/memory_probe.h"

#include "core/hosts/conflicts.h"
#include "core/hosts/hosts_document.h"
#include "core/hosts/line_check_tally.h"
#include "core/hosts/line_checks.h"
#include "core/store/profile_store.h"
#include "core/text/text.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <malloc.h>
#include <map>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

using corvane::bench::BlockListFixture;

// The fixture is built on the first call and shared by every benchmark in the process. Callers
// fetch it before their timed loop, so building it is not measured. It is const, and the views
// that split_lines makes of the block list stay valid until the process ends; whoever needs
// another state must copy the profiles first.
const BlockListFixture& fixture()
{
    static const BlockListFixture instance = corvane::bench::make_block_list_fixture();
    return instance;
}

// The process id in the folder name keeps two runs at the same time apart. Within one process the
// path is the same on each call, so its users must run one after another.
std::string temporary_store_path()
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("corvane-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return (folder / "data.json").string();
}

// Deletes the whole folder that holds `path`, not just the file, so pass only what
// temporary_store_path() returned. A failed removal is ignored, as it does not change a result.
void remove_temporary_store(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(path).parent_path(), ignored);
}

// The text is created and destroyed inside the loop, so allocating and freeing about 8 MB counts
// towards the time. The throughput refers to the text produced.
void BM_compose_hosts_text(benchmark::State& state)
{
    const BlockListFixture& f = fixture();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = corvane::compose_hosts_text(f.base, f.profiles);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_compose_hosts_text)->Unit(benchmark::kMillisecond);

// The input is the full composed text with the enabled profiles in it, made once before the loop;
// the throughput refers to this input and not to the shorter base that comes out.
void BM_base_from_editor_text(benchmark::State& state)
{
    const std::string text = corvane::compose_hosts_text(fixture().base, fixture().profiles);
    for (auto _ : state) {
        std::string base = corvane::base_from_editor_text(text);
        benchmark::DoNotOptimize(base);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_base_from_editor_text)->Unit(benchmark::kMillisecond);

// The list is compared with its own lines, so every name looked up is also present on the other
// side. This is the opposite extreme to the small profile below.
void BM_get_conflicts(benchmark::State& state)
{
    const std::string& list = fixture().block_list;
    const std::vector<std::string_view> lines = corvane::split_lines(list);
    for (auto _ : state) {
        corvane::Conflicts conflicts = corvane::get_conflicts(list, lines);
        benchmark::DoNotOptimize(conflicts);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
}
BENCHMARK(BM_get_conflicts)->Unit(benchmark::kMillisecond);

// The common case: enabling a small profile while the block list is in force. Few lines match, so
// this measures the search itself rather than the copies that each conflict holds.
void BM_get_conflicts_small_profile(benchmark::State& state)
{
    const std::string& list = fixture().block_list;
    const std::vector<std::string_view> lines = corvane::split_lines(list);
    const std::string profile = "# work\n10.1.0.1 ad-17.tracker-17.example.com intranet.test\n10.1.0.2 wiki.test\n";
    for (auto _ : state) {
        corvane::Conflicts conflicts = corvane::get_conflicts(profile, lines);
        benchmark::DoNotOptimize(conflicts);
    }
    // Counts the list and not the three-line profile, which keeps the figure comparable with
    // BM_get_conflicts.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
}
BENCHMARK(BM_get_conflicts_small_profile)->Unit(benchmark::kMillisecond);

// Switching the block list on: its 200,000 names against the base text and the small profiles in force.
void BM_enable_conflicts_of_the_block_list(benchmark::State& state)
{
    // A copy, because the fixture is shared and its block list has to stay enabled for the other
    // benchmarks. Index 0 is the block list, here and in the call below.
    corvane::ProfileList profiles = fixture().profiles;
    corvane::set_profile_checked(profiles[0], false);
    for (auto _ : state) {
        corvane::EnableConflicts conflicts = corvane::find_enable_conflicts(fixture().base, profiles, 0);
        benchmark::DoNotOptimize(conflicts);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture().block_list.size()));
}
BENCHMARK(BM_enable_conflicts_of_the_block_list)->Unit(benchmark::kMillisecond);

// The editor's line marks: every line of the block list checked on its own, and the whole list
// counted into a fresh tally as when a large profile is opened.
void BM_check_lines(benchmark::State& state)
{
    const std::string& list = fixture().block_list;
    const std::vector<std::string_view> lines = corvane::split_lines(list);
    for (auto _ : state) {
        // Adding up the findings gives each check a result that is used, so the compiler cannot
        // drop the calls.
        std::size_t findings = 0;
        for (const std::string_view line : lines)
            findings += corvane::check_line(line).size();
        benchmark::DoNotOptimize(findings);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
}
BENCHMARK(BM_check_lines)->Unit(benchmark::kMillisecond);

void BM_line_check_tally(benchmark::State& state)
{
    const std::string& list = fixture().block_list;
    const std::vector<std::string_view> lines = corvane::split_lines(list);
    for (auto _ : state) {
        corvane::LineCheckTally tally;
        // The callback hands out one line per call, in order, and has no bound of its own: it
        // relies on being called no more than lines.size() times. Both the tally and this position
        // start afresh in each iteration.
        std::size_t next = 0;
        tally.replace_lines(0, 0, lines.size(), [&] { return lines[next++]; });
        benchmark::DoNotOptimize(tally.errors());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
}
BENCHMARK(BM_line_check_tally)->Unit(benchmark::kMillisecond);

void BM_store_save(benchmark::State& state)
{
    const std::string path = temporary_store_path();
    corvane::ProfileStore store(path);
    for (auto _ : state) {
        if (!store.save(fixture().profiles)) {
            state.SkipWithError("save failed");
            break;
        }
    }
    // The size is read from the saved file, so this has to come before the folder is removed.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
    remove_temporary_store(path);
}
// Wall time: the flush to disk is part of what a save costs.
BENCHMARK(BM_store_save)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_store_load(benchmark::State& state)
{
    const std::string path = temporary_store_path();
    corvane::ProfileStore store(path);
    // One save before the loop provides the file; the iterations only read it.
    if (!store.save(fixture().profiles)) {
        state.SkipWithError("save failed");
        return;
    }
    for (auto _ : state) {
        corvane::StoreLoad loaded = store.load();
        benchmark::DoNotOptimize(loaded);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
    remove_temporary_store(path);
}
BENCHMARK(BM_store_load)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs one operation once, after everything it reads has been built, and prints how much memory it
// needed beyond that starting point.
int measure_memory(const std::string& operation)
{
    // Large blocks always come fresh from the kernel and go back on release, so memory that an
    // earlier step freed cannot hide what the measured operation needs.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    // Setting these thresholds also stops glibc from raising the mmap threshold by itself when a
    // large mapped block is freed. Both must be set before the fixture is built.
    mallopt(M_TRIM_THRESHOLD, 64 * 1024);
    const BlockListFixture& f = fixture();
    const std::string text = corvane::compose_hosts_text(f.base, f.profiles);
    const std::vector<std::string_view> lines = corvane::split_lines(f.block_list);
    const std::string path = temporary_store_path();
    corvane::ProfileStore store(path);
    // The store is written for every operation, as store_load needs the file and both store
    // operations are measured against its size.
    if (!store.save(f.profiles)) {
        std::fprintf(stderr, "cannot write the store at %s\n", path.c_str());
        return 1;
    }
    const std::size_t store_size = std::filesystem::file_size(path);

    // Each name maps to the size its memory is compared with and to the operation itself. The
    // lambdas hold references to the locals above, so they must not outlive this function. Results
    // are freed as soon as a lambda ends, which is why the peak is read and not the memory in use
    // afterwards.
    const std::map<std::string, std::pair<std::size_t, std::function<void()>>> operations = {
        {"compose", {text.size(), [&] { benchmark::DoNotOptimize(corvane::compose_hosts_text(f.base, f.profiles)); }}},
        {"base_from_editor_text",
         {text.size(), [&] { benchmark::DoNotOptimize(corvane::base_from_editor_text(text)); }}},
        {"get_conflicts",
         {f.block_list.size(), [&] { benchmark::DoNotOptimize(corvane::get_conflicts(f.block_list, lines)); }}},
        {"store_save", {store_size, [&] { benchmark::DoNotOptimize(store.save(f.profiles)); }}},
        {"store_load", {store_size, [&] { benchmark::DoNotOptimize(store.load()); }}},
    };
    const auto found = operations.find(operation);
    if (found == operations.end()) {
        std::fprintf(stderr, "unknown operation '%s'; one of:", operation.c_str());
        for (const auto& [name, unused] : operations)
            std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        remove_temporary_store(path);
        return 2;
    }
    // Building the fixture and saving the store have already pushed the peak up. Without the reset
    // that older peak could be reported as the operation's own.
    if (!corvane::bench::reset_peak_rss()) {
        std::fprintf(stderr, "cannot reset the peak RSS mark\n");
        remove_temporary_store(path);
        return 1;
    }
    // The order matters: reset the mark, read the starting point, run, read the peak. Anything
    // allocated in between would be charged to the operation.
    const std::size_t before = corvane::bench::current_rss_bytes();
    found->second.second();
    const std::size_t peak = corvane::bench::peak_rss_bytes();
    remove_temporary_store(path);

    const std::size_t text_size = found->second.first;
    // The sizes are unsigned, so a peak below the starting point would wrap to a huge number; it
    // counts as 0 instead. With 30 MB before, a peak of 46 MB and an 8 MB text, extra is 16 MB,
    // printed as 2.00x.
    const std::size_t extra = peak > before ? peak - before : 0;
    std::printf("%-22s text %6.2f MB  rss before %6.2f MB  peak %6.2f MB  extra %6.2f MB = %.2fx the text\n",
                operation.c_str(), text_size / 1e6, before / 1e6, peak / 1e6, extra / 1e6,
                static_cast<double>(extra) / static_cast<double>(text_size));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Handled before the benchmark library sees the arguments. One process measures one operation,
    // so no other operation's memory blurs the figure.
    if (argc == 3 && std::string_view(argv[1]) == "--measure-memory")
        return measure_memory(argv[2]);
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows from argv; whatever is left is reported and ends
    // the run with status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
