// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// `corvanectl toggle` of a 200,000-line block list, end to end: from starting the process to the new
// /etc/hosts on disk. As root, in a private mount namespace (a tmpfs on /tmp, a throw-away file over
// /etc/hosts), on the store the core benchmarks use: the block list and fifty small profiles.
// Without a helper corvanectl writes the file itself and ends once it is synced to disk; through the
// helper the time runs until the helper has closed the rewritten file.
// The toggle again with /etc/hosts, the helper's journal and the store (so the history version too)
// on the real disk, once with /etc/hosts a regular file (the atomic path: a temporary file renamed
// over it) and once with /etc/hosts a mount point (the in-place path through the journal). Each
// toggle is timed beside a `cp` of the same hosts text on the same disk (cp_ms, ratio_to_cp); run
// with repetitions and read the medians.
// `corvanectl import` of an exported file of many profiles into that store, end to end as well: the
// store stays locked for every other writer meanwhile.

#include "bench/cli/disk_layout.h"
#include "bench/core/block_list_fixture.h"
#include "core/hosts/hosts_document.h"
#include "core/store/profile_store.h"
#include "tests/support/private_namespace.h"
#include "writer/client/helper_client.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr const char* NAMESPACE_MARK = "CORVANE_CLI_BENCH_NAMESPACE";
const std::string HOME = "/tmp/corvane-cli-bench";
const std::string STORE = HOME + "/.local/share/Corvane/data.json";
const std::string IMPORT_FILE = "/tmp/corvane-cli-bench-import.json";
std::string namespace_problem;
corvane::ProfileList fixture_profiles;
std::string fixture_hosts_text;  // with the block list on

// Runs a program to its end; its exit status, or -1. The child's processor time goes to *cpu_ms.
int run(std::vector<std::string> words, double* cpu_ms = nullptr)
{
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int error = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return -1;
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {}
    if (cpu_ms != nullptr)
        *cpu_ms += (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                   (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int toggle_block_list(double* cpu_ms = nullptr)
{
    return run({CORVANECTL_EXECUTABLE, "toggle", "Block list", "--yes"}, cpu_ms);
}

void prepare(char** argv)
{
    const corvane::bench::BlockListFixture fixture = corvane::bench::make_block_list_fixture();
    namespace_problem = corvane::test::enter_private_namespace(
        argv, NAMESPACE_MARK, corvane::compose_hosts_text(fixture.base, fixture.profiles));
    if (!namespace_problem.empty())
        return;
    ::setenv("HOME", HOME.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    std::filesystem::create_directories(std::filesystem::path(STORE).parent_path());
    if (corvane::Status saved = corvane::ProfileStore(STORE).save(fixture.profiles); !saved)
        namespace_problem = "cannot write the store: " + saved.error();
    fixture_profiles = fixture.profiles;
    fixture_hosts_text = corvane::compose_hosts_text(fixture.base, fixture.profiles);
}

// Each iteration times one toggle: `first_off` times switching the (enabled) list off, otherwise on;
// the toggle that sets the state back runs outside the timing.
void time_toggles(benchmark::State& state, bool first_off)
{
    if (!namespace_problem.empty()) {
        state.SkipWithError(namespace_problem.c_str());
        return;
    }
    double cpu_ms = 0;
    for (auto _ : state) {
        if (!first_off) {
            state.PauseTiming();
            toggle_block_list();
            state.ResumeTiming();
        }
        if (toggle_block_list(&cpu_ms) != 0) {
            state.SkipWithError("corvanectl toggle failed");
            break;
        }
        if (first_off) {
            state.PauseTiming();
            toggle_block_list();
            state.ResumeTiming();
        }
    }
    state.counters["corvanectl_cpu_ms"] = benchmark::Counter(cpu_ms / static_cast<double>(state.iterations()));
}

void BM_ToggleOffDirect(benchmark::State& state)
{
    time_toggles(state, true);
}

void BM_ToggleOnDirect(benchmark::State& state)
{
    time_toggles(state, false);
}

// Through a running helper: corvanectl ends once the text is handed over, so the time runs until
// the helper has closed /etc/hosts after writing it.
void BM_ToggleThroughHelper(benchmark::State& state)
{
    if (!namespace_problem.empty()) {
        state.SkipWithError(namespace_problem.c_str());
        return;
    }
    std::vector<std::string> words = {CORVANE_EXECUTABLE, "--server", "0"};
    std::vector<char*> argv = {words[0].data(), words[1].data(), words[2].data(), nullptr};
    pid_t helper = -1;
    ::posix_spawn(&helper, argv[0], nullptr, nullptr, argv.data(), environ);
    const corvane::writer::HelperClient client("/tmp/corvane_socket", 0);
    for (int i = 0; i < 1000 && !client.probe().has_value(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    const int inotify_fd = ::inotify_init1(IN_CLOEXEC);
    ::inotify_add_watch(inotify_fd, "/etc/hosts", IN_CLOSE_WRITE);
    alignas(inotify_event) char buffer[4096];
    double cpu_ms = 0;
    for (auto _ : state) {
        if (toggle_block_list(&cpu_ms) != 0) {
            state.SkipWithError("corvanectl toggle failed");
            break;
        }
        while (::read(inotify_fd, buffer, sizeof buffer) < 0 && errno == EINTR) {}
    }
    ::close(inotify_fd);
    state.counters["corvanectl_cpu_ms"] = benchmark::Counter(cpu_ms / static_cast<double>(state.iterations()));
    client.send_stop();
    ::waitpid(helper, nullptr, 0);
}

using corvane::bench::DiskLayout;

// One layout on disk at a time, kept across the repetitions of a case.
struct DiskStage {
    DiskLayout::Hosts kind;
    std::unique_ptr<DiskLayout> layout;
    std::string home;
    std::string problem;
};
std::unique_ptr<DiskStage> disk_stage;

const DiskStage& stage_on_disk(DiskLayout::Hosts kind)
{
    if (disk_stage && disk_stage->kind == kind)
        return *disk_stage;
    disk_stage.reset();
    auto stage = std::make_unique<DiskStage>();
    stage->kind = kind;
    stage->layout = std::make_unique<DiskLayout>(kind, fixture_hosts_text);
    stage->problem = stage->layout->problem();
    stage->home = stage->layout->scratch() + "/home";
    const std::string store = stage->home + "/.local/share/Corvane/data.json";
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(store).parent_path(), error);
    if (stage->problem.empty()) {
        if (corvane::Status saved = corvane::ProfileStore(store).save(fixture_profiles); !saved)
            stage->problem = "cannot write the store on disk: " + saved.error();
    }
    std::ofstream(stage->layout->scratch() + "/hosts-text", std::ios::binary) << fixture_hosts_text;
    ::sync();
    disk_stage = std::move(stage);
    return *disk_stage;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration: one timed toggle (`on`: switching the list on, so the whole 8 MB text is written;
// otherwise off), the toggle back, and a `cp` of the full hosts text, timed on its own clock.
void time_toggles_on_disk(benchmark::State& state, DiskLayout::Hosts kind, bool on)
{
    if (!namespace_problem.empty()) {
        state.SkipWithError(namespace_problem.c_str());
        return;
    }
    const DiskStage& stage = stage_on_disk(kind);
    if (!stage.problem.empty()) {
        state.SkipWithError(stage.problem.c_str());
        return;
    }
    ::setenv("HOME", stage.home.c_str(), 1);
    const std::string scratch = stage.layout->scratch();
    double cpu_ms = 0;
    double cp_seconds = 0;
    double toggle_seconds = 0;
    bool failed = false;
    for (auto _ : state) {
        state.PauseTiming();
        if (on)
            failed = toggle_block_list() != 0;
        const auto cp_start = std::chrono::steady_clock::now();
        failed = failed || run({"/bin/cp", scratch + "/hosts-text", scratch + "/hosts-copy"}) != 0;
        cp_seconds += seconds_since(cp_start);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        failed = failed || toggle_block_list(&cpu_ms) != 0;
        toggle_seconds += seconds_since(start);
        state.PauseTiming();
        if (!on)
            failed = failed || toggle_block_list() != 0;
        state.ResumeTiming();
        if (failed) {
            state.SkipWithError("corvanectl toggle or cp failed");
            break;
        }
    }
    ::setenv("HOME", HOME.c_str(), 1);
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["corvanectl_cpu_ms"] = benchmark::Counter(cpu_ms / iterations);
    state.counters["cp_ms"] = benchmark::Counter(cp_seconds * 1e3 / iterations);
    if (cp_seconds > 0)
        state.counters["ratio_to_cp"] = benchmark::Counter(toggle_seconds / cp_seconds);
}

void BM_ToggleOnDisk(benchmark::State& state, DiskLayout::Hosts kind, bool on)
{
    time_toggles_on_disk(state, kind, on);
}

// Each iteration imports a file of state.range(0) profiles, each with a few lines of its own, into
// the block-list store; the store is set back outside the timing. With `replace` the store holds the
// file's profiles already under other names, so that every record of the file is a rename.
void time_import(benchmark::State& state, bool replace)
{
    if (!namespace_problem.empty()) {
        state.SkipWithError(namespace_problem.c_str());
        return;
    }
    const auto count = static_cast<std::size_t>(state.range(0));
    corvane::ProfileList imported;
    corvane::ProfileList start = fixture_profiles;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        corvane::Profile p = corvane::make_profile("Team " + n, "# team " + n + "\n10." + std::to_string(i % 250) +
                                                                    ".0.1 api-" + n + ".team.test\n");
        if (replace) {
            corvane::Profile old = p;
            corvane::set_profile_name(old, "Old team " + n);
            start.push_back(std::move(old));
        }
        imported.push_back(std::move(p));
    }
    if (FILE* file = std::fopen(IMPORT_FILE.c_str(), "wb")) {
        const std::string text = corvane::dump_store(imported);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    double cpu_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool reset = corvane::ProfileStore(STORE).save(start).has_value();
        state.ResumeTiming();
        const int status = replace ? run({CORVANECTL_EXECUTABLE, "import", "--replace", IMPORT_FILE}, &cpu_ms)
                                   : run({CORVANECTL_EXECUTABLE, "import", IMPORT_FILE}, &cpu_ms);
        if (!reset || status != 0) {
            state.SkipWithError("corvanectl import failed");
            break;
        }
    }
    state.counters["corvanectl_cpu_ms"] = benchmark::Counter(cpu_ms / static_cast<double>(state.iterations()));
    corvane::ProfileStore(STORE).save(fixture_profiles);
    std::filesystem::remove(IMPORT_FILE);
}

void BM_ImportNew(benchmark::State& state)
{
    time_import(state, false);
}

void BM_ImportReplacingRenamed(benchmark::State& state)
{
    time_import(state, true);
}

}  // namespace

BENCHMARK(BM_ImportNew)->Arg(5'000)->Arg(40'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportReplacingRenamed)->Arg(5'000)->Arg(40'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToggleOffDirect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToggleOnDirect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToggleThroughHelper)->Unit(benchmark::kMillisecond)->UseRealTime();
// Single toggles, so that the median over the repetitions is the median toggle.
BENCHMARK_CAPTURE(BM_ToggleOnDisk, regular_file_on, DiskLayout::Hosts::regular_file, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_ToggleOnDisk, regular_file_off, DiskLayout::Hosts::regular_file, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_ToggleOnDisk, mount_point_on, DiskLayout::Hosts::mount_point, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_ToggleOnDisk, mount_point_off, DiskLayout::Hosts::mount_point, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    prepare(argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    disk_stage.reset();
    std::filesystem::remove_all(HOME);
    return 0;
}
