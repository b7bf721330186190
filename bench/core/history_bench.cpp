// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What keeping the hosts file's history costs: one version of an 8 MB text against copying the
// file, a one-line edit of it, and how much 100 such edits add to the history folder.

#include "bench/core/block_list_fixture.h"

#include "core/history/history_store.h"
#include "core/history/hosts_comparison.h"
#include "core/history/packed_text.h"
#include "core/hosts/hosts_document.h"
#include "core/platform/file_io.h"
#include "core/text/text_source.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

extern char** environ;

namespace {

using corvane::history::HistoryStore;

// A text read 256 KiB at a time through a copy, as the window's compressed text hands it out
// (without the cost of decompressing it).
class PartSource final : public corvane::TextSource {
public:
    explicit PartSource(std::string_view text) : text_(text) {}
    std::size_t size() const override { return text_.size(); }
    std::string_view read_at(std::size_t offset) override
    {
        if (offset >= text_.size())
            return {};
        buffer_.assign(text_.substr(offset, 256 * 1024));
        return buffer_;
    }

private:
    std::string_view text_;
    std::string buffer_;
};

const std::string& hosts_text()
{
    static const std::string text = [] {
        const corvane::bench::BlockListFixture fixture = corvane::bench::make_block_list_fixture();
        return corvane::compose_hosts_text(fixture.base, fixture.profiles);
    }();
    return text;
}

// The same text with one line of the block list changed; `edit` picks the line and its new text.
std::string edited(int edit)
{
    std::string text = hosts_text();
    const std::string needle = "ad-" + std::to_string((edit * 7919) % 200'000) + ".";
    const std::size_t at = text.find(needle);
    text.insert(text.find('\n', at), " edit-" + std::to_string(edit));
    return text;
}

std::filesystem::path scratch(const char* name)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("corvane-history-bench-" + std::to_string(::getpid())) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

std::uint64_t folder_bytes(const std::filesystem::path& folder)
{
    std::uint64_t total = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder))
        if (item.is_regular_file())
            total += item.file_size();
    return total;
}

// The yardstick: the text as a file, copied by cp; with fsync_copy, a copy that is on disk when it
// returns, as every history file is.
void copy_with_cp(benchmark::State& state, bool fsync_copy)
{
    const std::filesystem::path folder = scratch(fsync_copy ? "cp-fsync" : "cp");
    const std::string source = (folder / "hosts").string();
    const std::string target = (folder / "copy").string();
    (void)corvane::replace_file(source, hosts_text());
    char* argv[] = {const_cast<char*>("cp"), const_cast<char*>(source.c_str()), const_cast<char*>(target.c_str()),
                    nullptr};
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(target);
        state.ResumeTiming();
        pid_t child = 0;
        if (::posix_spawnp(&child, "cp", nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("cp did not start");
            break;
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (fsync_copy) {
            const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
            ::fsync(fd);
            ::close(fd);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * hosts_text().size()));
    std::filesystem::remove_all(folder);
}

void BM_CopyWithCp(benchmark::State& state)
{
    copy_with_cp(state, false);
}
BENCHMARK(BM_CopyWithCp)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyWithCpAndFsync(benchmark::State& state)
{
    copy_with_cp(state, true);
}
BENCHMARK(BM_CopyWithCpAndFsync)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first version in an empty history: every piece is new.
void keep_one_version(benchmark::State& state, bool in_parts)
{
    const std::filesystem::path folder = scratch("one");
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path history = folder / std::to_string(round++);
        HistoryStore store(history.string());
        state.ResumeTiming();
        PartSource parts(hosts_text());
        const corvane::Status recorded = in_parts ? store.record(parts, "Enabled Block list", 1, nullptr)
                                                  : store.record(hosts_text(), "Enabled Block list", 1, nullptr);
        if (!recorded) {
            state.SkipWithError("record failed");
            break;
        }
        state.PauseTiming();
        std::filesystem::remove_all(history);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * hosts_text().size()));
    std::filesystem::remove_all(folder);
}

void BM_KeepOneVersion(benchmark::State& state)
{
    keep_one_version(state, false);
}
BENCHMARK(BM_KeepOneVersion)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KeepOneVersionReadInParts(benchmark::State& state)
{
    keep_one_version(state, true);
}
BENCHMARK(BM_KeepOneVersionReadInParts)->Unit(benchmark::kMillisecond)->UseRealTime();

// A keystroke save: one line of the block list differs from the newest version.
void keep_one_line_edit(benchmark::State& state, bool in_parts)
{
    const std::filesystem::path folder = scratch("edit");
    HistoryStore store((folder / "history").string());
    (void)store.record(hosts_text(), "Enabled Block list", 1, nullptr);
    int edit = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string text = edited(++edit);
        state.ResumeTiming();
        PartSource parts(text);
        const corvane::Status recorded = in_parts ? store.record(parts, "Typing in Block list", 1, nullptr)
                                                  : store.record(text, "Typing in Block list", 1, nullptr);
        if (!recorded) {
            state.SkipWithError("record failed");
            break;
        }
    }
    std::filesystem::remove_all(folder);
}

void BM_KeepOneLineEdit(benchmark::State& state)
{
    keep_one_line_edit(state, false);
}
BENCHMARK(BM_KeepOneLineEdit)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KeepOneLineEditReadInParts(benchmark::State& state)
{
    keep_one_line_edit(state, true);
}
BENCHMARK(BM_KeepOneLineEditReadInParts)->Unit(benchmark::kMillisecond)->UseRealTime();

// What an autosave pays to keep the composed text packed until it is written and recorded: the
// composition straight into the packer, and one full reading back as the send does.
void BM_ComposePacked(benchmark::State& state)
{
    static const corvane::bench::BlockListFixture fixture = corvane::bench::make_block_list_fixture();
    std::size_t packed_bytes = 0;
    std::size_t text_bytes = 0;
    for (auto _ : state) {
        corvane::history::PackedTextWriter writer;
        corvane::compose_hosts_text(fixture.base, fixture.profiles, writer.sink());
        const corvane::history::PackedText packed = writer.finish();
        corvane::history::PackedText::Reader reader(packed);
        for (std::size_t at = 0; at < packed.size();)
            at += reader.read_at(at).size();
        packed_bytes = packed.packed_bytes();
        text_bytes = packed.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text_bytes));
    state.counters["text_MB"] = double(text_bytes) / (1024.0 * 1024.0);
    state.counters["packed_MB"] = double(packed_bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ComposePacked)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100 saves of the 8 MB text, one line changed each: the counters give the folder's growth.
void BM_HundredOneLineEdits(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path folder = scratch("hundred");
        HistoryStore store((folder / "history").string());
        (void)store.record(hosts_text(), "Enabled Block list", 1, nullptr);
        const std::uint64_t first = folder_bytes(folder);
        state.ResumeTiming();
        for (int edit = 1; edit <= 100; ++edit) {
            state.PauseTiming();
            const std::string text = edited(edit);
            state.ResumeTiming();
            (void)store.record(text, "Typing in Block list", 1, nullptr);
        }
        state.PauseTiming();
        const std::uint64_t all = folder_bytes(folder);
        state.counters["text_MB"] = static_cast<double>(hosts_text().size()) / 1e6;
        state.counters["first_version_MB"] = static_cast<double>(first) / 1e6;
        state.counters["growth_100_edits_MB"] = static_cast<double>(all - first) / 1e6;
        state.counters["naive_100_copies_MB"] = 100.0 * static_cast<double>(hosts_text().size()) / 1e6;
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HundredOneLineEdits)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The History view's diff of the 8 MB text against an older version of it. Argument: lines the older
// lacks (a list that grew by as many since); besides, 20 lines are changed all over on each side.
void BM_CompareWithOlderVersion(benchmark::State& state)
{
    const std::string& newer = hosts_text();
    const auto missing = static_cast<std::size_t>(state.range(0));
    std::string older;
    std::size_t line = 0;
    for (std::size_t at = 0; at < newer.size(); ++line) {
        const std::size_t end = newer.find('\n', at) + 1;
        std::string_view text(newer.data() + at, end - at);
        at = end;
        if (line >= 50'000 && line < 50'000 + missing)
            continue;
        if (line % 9973 == 7 && text.starts_with("0.0.0.0 ")) {
            older += "0.0.0.1 ";
            text.remove_prefix(8);
        }
        older += text;
    }
    std::size_t rows = 0;
    for (auto _ : state) {
        const corvane::history::HostsComparison comparison = corvane::history::compare_hosts_texts(older, newer);
        rows = comparison.managed_block.rows.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_CompareWithOlderVersion)->Arg(0)->Arg(75'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
