// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A 200,000-line block list (about 8 MB) downloaded and checked: the check's own time, and what the
// thread that asked for the download (the window's, in Corvane) goes through while the download and the
// check run: the longest single event it handled (its own processor time) and the longest gap between
// two ticks of a 1 ms timer (which also counts time the machine gave to other processes; the idle
// baseline shows that part). The server runs on a thread of its own, as a real one would.

#include "core/remote/remote_content_check.h"
#include "remote/remote_fetcher.h"
#include "tests/support/scripted_http_server.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <ctime>
#include <memory>

namespace {

constexpr int LINES = 200'000;

double thread_cpu_ms()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Times every event the main thread handles, in processor time of that thread, so the figure does not
// count the moments the machine gave the processor to someone else: the longest one is how long a
// keystroke could wait behind the fetch's own work.
class TimedApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        // The download thread's events come through here too; only the asking thread's count.
        if (QThread::currentThread() != thread())
            return QCoreApplication::notify(receiver, event);
        if (depth_++ > 0) {
            const bool handled = QCoreApplication::notify(receiver, event);
            --depth_;
            return handled;
        }
        const double start = thread_cpu_ms();
        const bool handled = QCoreApplication::notify(receiver, event);
        longest_event_ms = std::max(longest_event_ms, thread_cpu_ms() - start);
        --depth_;
        return handled;
    }
    static inline double longest_event_ms = 0;

private:
    int depth_ = 0;
};

const QByteArray& block_list()
{
    static const QByteArray list = [] {
        QByteArray out;
        out.reserve(LINES * 42);
        for (int n = 0; n < LINES; ++n)
            out += "0.0.0.0 ad-" + QByteArray::number(n) + ".tracker-" + QByteArray::number(n % 997) + ".example.com\n";
        return out;
    }();
    return list;
}

// The scripted server on its own thread, with its own event loop.
class ServerThread {
public:
    ServerThread()
    {
        thread_.reset(QThread::create([this] {
            corvane::test::ScriptedHttpServer server;
            corvane::test::ScriptedResponse response;
            response.body = block_list();
            server.set_response("/list.txt", response);
            server.listen();
            QEventLoop loop;
            loop_ = &loop;
            url_ = server.url("/list.txt");
            ready_ = true;
            loop.exec();
        }));
        thread_->start();
        while (!ready_)
            std::this_thread::yield();
    }
    ~ServerThread()
    {
        QMetaObject::invokeMethod(
            loop_, [this] { loop_->quit(); }, Qt::QueuedConnection);
        thread_->wait();
    }
    QString url() const { return url_; }

private:
    std::unique_ptr<QThread> thread_;
    QEventLoop* loop_ = nullptr;
    QString url_;
    std::atomic<bool> ready_{false};
};

void BM_CheckBlockList(benchmark::State& state)
{
    const std::string_view body(block_list().constData(), static_cast<std::size_t>(block_list().size()));
    for (auto _ : state) {
        corvane::ContentCheck check = corvane::check_remote_content(body, true);
        if (check.line_count != LINES)
            state.SkipWithError("the list was not accepted whole");
        benchmark::DoNotOptimize(check);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_CheckBlockList)->Unit(benchmark::kMillisecond);

// Fetches url and ticks a 1 ms timer meanwhile; reports the longest gap between two ticks.
void fetch_and_watch_the_loop(benchmark::State& state, const QString& url)
{
    corvane::RemoteFetcher fetcher;
    corvane::RemoteSource source;
    source.url = url.toStdString();
    double longest_stall_ms = 0;
    TimedApplication::longest_event_ms = 0;
    for (auto _ : state) {
        QEventLoop loop;
        bool updated = false;
        std::string message;
        QObject::connect(&fetcher, &corvane::RemoteFetcher::finished, &loop,
                         [&](const QString&, const corvane::FetchOutcome& outcome) {
                             updated =
                                 outcome.kind == corvane::FetchOutcome::Kind::Updated && outcome.line_count == LINES;
                             message = outcome.message;
                             loop.quit();
                         });
        QElapsedTimer since_tick;
        QTimer tick;
        tick.setInterval(1);
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            longest_stall_ms = std::max(longest_stall_ms, since_tick.nsecsElapsed() / 1e6);
            since_tick.restart();
        });
        since_tick.start();
        tick.start();
        fetcher.fetch("list", source);
        loop.exec();
        longest_stall_ms = std::max(longest_stall_ms, since_tick.nsecsElapsed() / 1e6);
        if (!updated) {
            state.SkipWithError(("the list did not arrive whole: " + message).c_str());
            break;
        }
    }
    state.counters["longest_stall_ms"] = longest_stall_ms;
    state.counters["longest_event_cpu_ms"] = TimedApplication::longest_event_ms;
}

// The same 1 ms timer on an idle loop for 600 ms: what the machine alone costs the loop.
void BM_IdleLoopBaseline(benchmark::State& state)
{
    double longest_stall_ms = 0;
    TimedApplication::longest_event_ms = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QElapsedTimer since_tick;
        QTimer tick;
        tick.setInterval(1);
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            longest_stall_ms = std::max(longest_stall_ms, since_tick.nsecsElapsed() / 1e6);
            since_tick.restart();
        });
        QTimer::singleShot(600, &loop, &QEventLoop::quit);
        since_tick.start();
        tick.start();
        loop.exec();
    }
    state.counters["longest_stall_ms"] = longest_stall_ms;
    state.counters["longest_event_cpu_ms"] = TimedApplication::longest_event_ms;
}
BENCHMARK(BM_IdleLoopBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_FetchHttpWhileTheLoopTurns(benchmark::State& state)
{
    ServerThread server;
    fetch_and_watch_the_loop(state, server.url());
}
BENCHMARK(BM_FetchHttpWhileTheLoopTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_FetchFileWhileTheLoopTurns(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(block_list()) != block_list().size()) {
        state.SkipWithError("cannot write the list");
        return;
    }
    file.close();
    fetch_and_watch_the_loop(state, QUrl::fromLocalFile(path).toString());
}
BENCHMARK(BM_FetchFileWhileTheLoopTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv)
{
    TimedApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
