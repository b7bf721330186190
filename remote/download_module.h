// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/remote/remote_profile.h"
#include "core/remote/remote_update.h"

#include <vector>

// The downloader as a module of its own: corvanectl opens it only for a command that downloads, so
// every other command starts without the network stack (libcurl, its TLS libraries, Qt Network).
namespace corvane {

inline constexpr const char* DOWNLOAD_MODULE_NAME = "libcorvane_download";
inline constexpr const char* DOWNLOAD_ENTRY = "corvane_download_now";

// Downloads and checks every source at once, through the window's fetcher with its limits, and waits
// for all of them; `outcomes` gets them in the order of the sources.
using DownloadEntry = void (*)(const std::vector<RemoteSource>* sources, std::vector<FetchOutcome>* outcomes);

}  // namespace corvane
