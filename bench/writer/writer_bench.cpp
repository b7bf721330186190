// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Time from the start of a send to a 6 MB block list being on disk, against `cp` of the same file:
// `cp` runs first, and each helper figure reports its ratio to it (ratio_to_cp), framing, the
// helper's checks and its answer included.
// As root the real helper runs in a private mount namespace (tmpfs on /tmp, a throw-away file
// mounted over /etc/hosts, so it takes the in-place path); the atomic path is timed in-process with
// temporary paths on the same tmpfs.

#include "tests/support/private_namespace.h"
#include "writer/client/helper_client.h"
#include "writer/client/helper_launcher.h"
#include "writer/server/server.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using namespace corvane::writer;

namespace {

constexpr const char* NAMESPACE_MARK = "CORVANE_WRITER_BENCH_NAMESPACE";
const std::string WORK_DIR = "/tmp/corvane-bench";
const std::string SOURCE_FILE = WORK_DIR + "/block-list";
std::string namespace_problem;
// Seconds per `cp` of the same file in this run; 0 until BM_CpSameFile has run.
double cp_seconds = 0;
constexpr std::chrono::milliseconds DEADLINE(60'000);

std::string block_list_text()
{
    std::string text;
    text.reserve(6 * 1024 * 1024 + 64);
    for (int i = 0; text.size() < 6 * 1024 * 1024; ++i)
        text += "0.0.0.0 tracker-" + std::to_string(i) + ".ads.example.com\n";
    return text;
}

const std::string& text()
{
    static const std::string block_list = block_list_text();
    return block_list;
}

void prepare_namespace(char** argv)
{
    namespace_problem = corvane::test::enter_private_namespace(argv, NAMESPACE_MARK, "127.0.0.1 localhost\n");
    ::mkdir(WORK_DIR.c_str(), 0700);
    std::ofstream(SOURCE_FILE, std::ios::binary) << text();
}

// Blocks until inotify reports one event (the helper closed or renamed the file).
void wait_for_event(int inotify_fd)
{
    alignas(inotify_event) char buffer[4096];
    while (::read(inotify_fd, buffer, sizeof buffer) < 0 && errno == EINTR) {}
}

void time_sends(benchmark::State& state, const HelperClient& client, const std::string& watched, uint32_t events)
{
    const int inotify_fd = ::inotify_init1(IN_CLOEXEC);
    ::inotify_add_watch(inotify_fd, watched.c_str(), events);
    using Clock = std::chrono::steady_clock;
    double total = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        // The helper answers after the DNS flush, which is not part of "on disk": the clock stops at
        // the file event, and the answer is collected afterwards.
        auto sent = std::async(std::launch::async, [&] { return client.send_text(text(), DEADLINE); });
        wait_for_event(inotify_fd);
        total += std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        const SendResult result = sent.get();
        state.ResumeTiming();
        if (!result) {
            state.SkipWithError(("the helper did not take the text: " + result.error().description).c_str());
            break;
        }
    }
    ::close(inotify_fd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
    if (cp_seconds > 0 && state.iterations() > 0)
        state.counters["ratio_to_cp"] = total / static_cast<double>(state.iterations()) / cp_seconds;
}

long peak_memory_kb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

pid_t spawn(std::vector<std::string> words)
{
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return child;
}

void BM_RealHelperToDisk(benchmark::State& state)
{
    if (!namespace_problem.empty()) {
        state.SkipWithError(namespace_problem.c_str());
        return;
    }
    ::setenv("HOME", WORK_DIR.c_str(), 1);
    const pid_t helper = spawn({CORVANE_EXECUTABLE, "--server", "0"});
    const HelperClient client("/tmp/corvane_socket", 0);
    for (int i = 0; i < 1000 && !client.probe().has_value(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    time_sends(state, client, "/etc/hosts", IN_CLOSE_WRITE);

    state.counters["helper_VmHWM_kB"] = static_cast<double>(peak_memory_kb(helper));
    client.send_stop();
    ::waitpid(helper, nullptr, 0);
}

void BM_InProcessAtomicToDisk(benchmark::State& state)
{
    const std::string dir = WORK_DIR + "/atomic";
    ::mkdir(dir.c_str(), 0700);
    std::ofstream(dir + "/hosts") << "127.0.0.1 localhost\n";
    ServerOptions options;
    options.flush_commands.clear();
    const ServerPaths paths{dir + "/sock", dir + "/hosts", dir + "/journal"};
    auto server =
        std::async(std::launch::async, [&] { return run_server({std::to_string(::getuid())}, paths, options); });
    const HelperClient client(paths.socket_path, ::getuid());
    for (int i = 0; i < 1000 && !client.probe().has_value(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    time_sends(state, client, dir, IN_MOVED_TO);

    client.send_stop();
    server.get();
}

void BM_CpSameFile(benchmark::State& state)
{
    const std::string copy = WORK_DIR + "/copy";
    using Clock = std::chrono::steady_clock;
    double total = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const pid_t cp = spawn({"cp", SOURCE_FILE, copy});
        ::waitpid(cp, nullptr, 0);
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
    if (state.iterations() > 0)
        cp_seconds = total / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_CpSameFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RealHelperToDisk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InProcessAtomicToDisk)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    prepare_namespace(argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(WORK_DIR);
    return 0;
}
