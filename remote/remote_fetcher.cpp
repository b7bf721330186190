// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "remote/remote_fetcher.h"

#include "remote/download_worker.h"

#include <QThread>

namespace corvane {

// Hands each download to a worker on a thread of its own and takes the outcome back through a
// queued signal. running_ has no lock, so fetch() and busy() must be called on the fetcher's
// thread, where on_done() runs too. An id stays in the set from fetch() until on_done().
RemoteFetcher::RemoteFetcher(FetchLimits limits, QObject* parent)
    : QObject(parent), thread_(new QThread(this)), worker_(new DownloadWorker(limits))
{
    qRegisterMetaType<corvane::FetchOutcome>();
    thread_->setObjectName(QStringLiteral("Corvane downloads"));
    worker_->moveToThread(thread_);
    connect(worker_, &DownloadWorker::done, this, &RemoteFetcher::on_done, Qt::QueuedConnection);
    thread_->start();
}

RemoteFetcher::~RemoteFetcher()
{
    worker_->disconnect(this);
    // The worker and its replies belong to the download thread: they go there, before it stops.
    DownloadWorker* worker = worker_;
    // Blocks until the worker is deleted on its own thread; that needs its event loop, so quit()
    // comes after.
    QMetaObject::invokeMethod(
        worker_, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

bool RemoteFetcher::busy(const QString& profile_id) const
{
    return running_.contains(profile_id);
}

void RemoteFetcher::fetch(const QString& profile_id, const RemoteSource& source)
{
    if (busy(profile_id))
        return;
    running_.insert(profile_id);
    DownloadWorker* worker = worker_;
    QMetaObject::invokeMethod(
        worker_, [worker, profile_id, source] { worker->start(profile_id, source); }, Qt::QueuedConnection);
}

void RemoteFetcher::on_done(const QString& profile_id, const FetchOutcome& outcome)
{
    // An id that is not in the set emits nothing.
    if (!running_.remove(profile_id))
        return;
    emit finished(profile_id, outcome);
}

}  // namespace corvane
