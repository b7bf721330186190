#include "store_session.h"

#include "constants.h"
#include "hosts_document.h"

#include <filesystem>
#include <system_error>

namespace corvane::cli {

StoreSession::StoreSession() : store_(data_file()) {}

Status StoreSession::open_for_change()
{
    const std::string folder = app_support_dir();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error))
        return Status::failure("cannot create the data folder: " +
                               errno_description(error ? error.value() : ENOTDIR, folder));
    if (Status locked = StoreLock::acquire(store_.path(), lock_); !locked)
        return locked;
    StoreLoad loaded = store_.load();
    if (!loaded.notes.empty())
        return Status::failure(loaded.notes.front() + " Nothing was changed; open Corvane to repair it.");
    state_.profiles = std::move(loaded.profiles);
    return Status::success();
}

Status StoreSession::read_base()
{
    HostsRead read = parse_system_hosts(std::string(HOSTS_FILE));
    state_.hosts_file_read = read.ok;
    if (!read.ok)
        return Status::failure("cannot read " + std::string(HOSTS_FILE) + ": " + read.error + "; nothing was changed");
    state_.base_system_hosts = std::move(read.base);
    return Status::success();
}

Status StoreSession::save()
{
    if (Status saved = store_.save(state_.profiles); !saved)
        return Status::failure("Error saving data: " + saved.error());
    return Status::success();
}

ProfileList read_profiles(std::vector<std::string>& notes)
{
    ProfileStore store(data_file());
    StoreLoad loaded = store.load();
    notes = std::move(loaded.notes);
    return std::move(loaded.profiles);
}

}  // namespace corvane::cli
