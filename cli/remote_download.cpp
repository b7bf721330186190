// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/remote_download.h"

#include "cli/installed_helper.h"
#include "core/base/result.h"
#include "core/module_location.h"
#include "remote/download_module.h"
#include "writer/client/helper_launcher.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>

namespace corvane::cli {

namespace {

// The downloader's entry, or why it cannot be had. Root runs no file a user could change: the module
// and every folder above it must be root's and writable by nobody else.
Result<DownloadEntry> download_entry()
{
    const std::filesystem::path path =
        find_module(writer::own_executable_path(), CORVANE_MODULE_RELATIVE_DIR,
                    std::string(DOWNLOAD_MODULE_NAME) + CORVANE_MODULE_SUFFIX);
    if (::geteuid() == 0) {
        if (Status owned = check_root_only_path(path.string()); !owned)
            return failure("root does not open the downloader: " + owned.error());
    }
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        return failure("cannot load the downloader: " + std::string(::dlerror()));
    auto entry = reinterpret_cast<DownloadEntry>(::dlsym(module, DOWNLOAD_ENTRY));
    if (entry == nullptr)
        return failure("the downloader " + path.string() + " has no entry point");
    return entry;  // the module stays loaded: Qt's objects in it live until the process ends
}

}  // namespace

std::vector<FetchOutcome> download_now(const std::vector<RemoteSource>& sources)
{
    std::vector<FetchOutcome> outcomes(sources.size());
    if (sources.empty())
        return outcomes;
    const Result<DownloadEntry> entry = download_entry();
    if (!entry) {
        for (FetchOutcome& outcome : outcomes)
            outcome.message = entry.error();
        return outcomes;
    }
    (*entry)(&sources, &outcomes);
    return outcomes;
}

}  // namespace corvane::cli
