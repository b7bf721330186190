// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "remote/download_module.h"

#include "remote/remote_fetcher.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <memory>

extern "C" __attribute__((visibility("default"))) void corvane_download_now(
    const std::vector<corvane::RemoteSource>* sources, std::vector<corvane::FetchOutcome>* outcomes)
{
    using namespace corvane;
    outcomes->assign(sources->size(), FetchOutcome{});
    if (sources->empty())
        return;
    // Qt's network code needs an application object for its event loop; corvanectl has none otherwise.
    std::unique_ptr<QCoreApplication> application;
    static int argc = 1;
    static char name[] = "corvanectl";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr)
        application = std::make_unique<QCoreApplication>(argc, argv);

    RemoteFetcher fetcher;
    QEventLoop loop;
    std::size_t left = sources->size();
    QObject::connect(&fetcher, &RemoteFetcher::finished, &loop, [&](const QString& id, const FetchOutcome& outcome) {
        (*outcomes)[id.toULongLong()] = outcome;
        if (--left == 0)
            loop.quit();
    });
    for (std::size_t i = 0; i < sources->size(); ++i)
        fetcher.fetch(QString::number(i), (*sources)[i]);
    // Every fetch answers within its time limit, whatever the server does.
    loop.exec();
}
