// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "remote/remote_fetcher.h"
#include "remote/remote_source_fetcher.h"

namespace corvane::ui {

namespace {

// RemoteFetcher behind the window's interface; made on the first fetch, so a window without remote
// profiles never sets up the network stack.
class NetworkSourceFetcher final : public RemoteSourceFetcher {
public:
    void fetch(const QString& profile_id, const RemoteSource& source) override
    {
        if (!fetcher_) {
            fetcher_ = std::make_unique<RemoteFetcher>();
            connect(fetcher_.get(), &RemoteFetcher::finished, this, &RemoteSourceFetcher::finished);
        }
        fetcher_->fetch(profile_id, source);
    }

    bool busy(const QString& profile_id) const override { return fetcher_ && fetcher_->busy(profile_id); }

private:
    std::unique_ptr<RemoteFetcher> fetcher_;
};

}  // namespace

std::unique_ptr<RemoteSourceFetcher> make_network_fetcher()
{
    return std::make_unique<NetworkSourceFetcher>();
}

}  // namespace corvane::ui
