// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "writer/server/hosts_file_writer.h"

#include "core/platform/file_io.h"
#include "writer/server/file_platform.h"
#include "writer/server/hosts_target.h"
#include "writer/server/mount_point.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>

namespace corvane::writer {

namespace {

constexpr std::string_view TEMP_PREFIX = ".corvane-hosts.";

// Used for the folder after a rename: the new name is an entry in the folder, not part of the
// file's own data.
int sync_fd(int fd)
{
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

Status failure_at(const std::string& path, int error)
{
    return failure(errno_description(error, path));
}

// Rewrites the file through its own inode. Whatever happens after the journal is recorded, the next
// helper finishes the write from it.
Status write_in_place(const HostsTarget& target, std::string_view text, WriteJournal* journal)
{
    const std::string path = target.path();
    // Opened without O_TRUNC, because the old contents must survive until space is reserved and
    // the journal holds the new text.
    UniqueFd file(::openat(target.directory.get(), target.name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.valid())
        return failure_at(path, errno);
    struct stat opened {};
    if (::fstat(file.get(), &opened) != 0)
        return failure_at(path, errno);
    // The name could have been given to another file since the target was resolved. Comparing
    // device and inode proves that the open file is the one that passed the checks.
    if (opened.st_dev != target.file.st_dev || opened.st_ino != target.file.st_ino)
        return failure("refusing to write " + path + ": it changed while it was checked");
    if (const int error = reserve_space(file.get(), static_cast<off_t>(text.size())); error != 0)
        return failure(errno_description(error, path) + "; the file was left as it was");
    // A null journal means the text already comes from the journal, as in recover_hosts_file, so
    // it is neither recorded again nor cleared here.
    if (journal != nullptr) {
        if (Status recorded = journal->record(path, text); !recorded)
            return failure("cannot keep a copy of the text before writing " + path + ": " + recorded.error() +
                           "; the file was left as it was");
    }
    int error = write_streaming(file.get(), text, 0);
    // Cutting comes after writing. With 500 old bytes and a new text of 300, the first 300 are
    // overwritten and then bytes 300 to 499 are removed; cutting first would leave the file empty
    // for a while.
    if (error == 0 && ::ftruncate(file.get(), static_cast<off_t>(text.size())) != 0)
        error = errno;
    // The new length is flushed with the contents; the file's times need no flush of their own.
    if (error == 0)
        error = flush_data(file.get());
    // release gives up ownership first, so the descriptor is closed once and an error from close
    // is still seen.
    if (error == 0 && ::close(file.release()) != 0)
        error = errno;
    if (error != 0)
        return failure_at(path, error);  // the journal stays: the next start finishes the write
    // Cleared only after the flush and the close succeeded, since until then the journal may hold
    // the only complete copy.
    if (journal != nullptr)
        journal->clear();
    return Status{};
}

// A name no other helper or earlier run uses; O_EXCL settles any clash. Its form is
// TEMP_PREFIX + "PID.TICKS.COUNTER", all decimal digits (see is_temp_name).
std::string temp_name()
{
    // Keeps names apart within one process even when two calls read the same tick count.
    static std::atomic<unsigned> counter{0};
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return std::string(TEMP_PREFIX) + std::to_string(::getpid()) + "." + std::to_string(ticks) + "." +
           std::to_string(counter++);
}

// Builds the complete file under a temporary name in the same folder, then renames it over the
// target. rename_error stays 0 unless the rename itself failed, which lets write_hosts_file tell a
// file that cannot be replaced from a failure to prepare the new one.
Status write_by_rename(const HostsTarget& target, std::string_view text, int& rename_error)
{
    rename_error = 0;
    const std::string path = target.path();
    const int dir = target.directory.get();
    std::string name;
    UniqueFd temp;
    // Only a name clash is worth another try, with a fresh name; other errors end the loop at
    // once.
    for (int attempt = 0; attempt < 10 && !temp.valid(); ++attempt) {
        name = temp_name();
        // Mode 0600 keeps the unfinished file private until the final owner and mode are set.
        temp.reset(::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!temp.valid() && errno != EEXIST)
            break;
    }
    if (!temp.valid())
        return failure_at(target.directory_path + "/" + name, errno);

    // The error arrives as an argument, read from errno before the close and unlink here can
    // overwrite it.
    auto fail = [&](int error) {
        temp.reset();
        ::unlinkat(dir, name.c_str(), 0);
        return failure_at(path, error);
    };

    const bool root = ::geteuid() == 0;
    if (target.exists) {
        UniqueFd old(::openat(dir, target.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!old.valid())
            return fail(errno);
        if (const int error = copy_extended_attributes(old.get(), temp.get()); error != 0)
            return fail(error);
    }
    if (const int error = write_streaming(temp.get(), text, 0); error != 0)
        return fail(error);
    // The contents must reach the disk before the rename, or a crash could leave the real name on
    // an incomplete file.
    if (const int error = flush_data(temp.get()); error != 0)
        return fail(error);
    // An existing file hands on its owner and group; a new one is given to root, but only when the
    // helper runs as root, as others may not change owners.
    if (target.exists && ::fchown(temp.get(), target.file.st_uid, target.file.st_gid) != 0)
        return fail(errno);
    if (!target.exists && root && ::fchown(temp.get(), 0, 0) != 0)
        return fail(errno);
    // After the owner: fchown clears set-id bits.
    if (::fchmod(temp.get(), target.exists ? (target.file.st_mode & 07777) : 0644) != 0)
        return fail(errno);
    // Closed before the rename, so that an error reported this late still leaves the old file in
    // place.
    if (::close(temp.release()) != 0)
        return fail(errno);
    if (::renameat(dir, name.c_str(), dir, target.name.c_str()) != 0) {
        rename_error = errno;
        ::unlinkat(dir, name.c_str(), 0);
        return failure_at(path, rename_error);
    }
    // Makes the rename itself durable. Its result is not used, because the new file is already in
    // place.
    sync_fd(dir);
    return Status{};
}

// The test for empty is needed: a search in an empty part finds no wrong character and would let
// it pass.
bool all_digits(std::string_view part)
{
    return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
}

// Exactly the names temp_name makes: an administrator's own file that merely starts alike is kept.
bool is_temp_name(std::string_view name)
{
    if (name.substr(0, TEMP_PREFIX.size()) != TEMP_PREFIX)
        return false;
    name.remove_prefix(TEMP_PREFIX.size());
    // Takes off the two parts that end in a dot; what remains must be digits only.
    // ".corvane-hosts.12.345.6" passes, while ".corvane-hosts.12.345.6.bak" fails on "6.bak".
    for (int part = 0; part < 2; ++part) {
        const std::size_t dot = name.find('.');
        if (dot == std::string_view::npos || !all_digits(name.substr(0, dot)))
            return false;
        name.remove_prefix(dot + 1);
    }
    return all_digits(name);
}

// Best effort: a folder that cannot be listed or a file that cannot be removed is passed over
// without a report.
void remove_leftovers(const HostsTarget& target, std::vector<std::string>& report)
{
    // Opening "." again gives the listing its own read position and a descriptor that closedir may
    // close, while target.directory stays open for the write that may follow.
    const int dup = ::openat(target.directory.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dup < 0)
        return;
    // On success the listing owns the descriptor; only after a failure must it be closed by hand.
    DIR* listing = ::fdopendir(dup);
    if (listing == nullptr) {
        ::close(dup);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (!is_temp_name(name))
            continue;
        struct stat info {};
        // Only regular files this helper's kind made: root's, never a link or someone else's file.
        if (::fstatat(target.directory.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || !trusted_owner(info.st_uid))
            continue;
        if (::unlinkat(target.directory.get(), name.c_str(), 0) == 0)
            report.push_back("removed the leftover " + target.directory_path + "/" + name);
    }
    ::closedir(listing);
}

}  // namespace

Status write_hosts_file(const std::string& hosts_path, std::string_view text, WriteJournal& journal)
{
    HostsTarget target;
    if (Status resolved = resolve_hosts_target(hosts_path, target); !resolved)
        return resolved;
    // A rename would split the file's other names from it, or fail on a mount point.
    if (target.exists && (target.file.st_nlink > 1 || is_mount_point(target.path())))
        return write_in_place(target, text, &journal);
    int rename_error = 0;
    Status written = write_by_rename(target, text, rename_error);
    // The rename can still meet a mount that is_mount_point did not show. The failed attempt has
    // removed its temporary file and left the target untouched, so the in-place write can start
    // from the same target.
    if (!written && target.exists && (rename_error == EBUSY || rename_error == EXDEV))
        return write_in_place(target, text, &journal);
    return written;
}

std::vector<std::string> recover_hosts_file(const std::string& hosts_path, WriteJournal& journal)
{
    std::vector<std::string> report;
    HostsTarget target;
    const Status resolved = resolve_hosts_target(hosts_path, target);
    // Without a resolved target there is no checked folder to clean, but the journal is still
    // looked at below.
    if (resolved)
        remove_leftovers(target, report);

    WriteJournal::Pending pending;
    if (!journal.pending(pending))
        return report;
    // A journaled text belongs to one path. If the hosts path now leads to another file, or to
    // none, the text is dropped rather than written to the wrong place.
    if (!resolved || !target.exists || pending.target_path != target.path()) {
        report.push_back("dropped an unfinished write meant for " + pending.target_path +
                         (resolved ? std::string() : " (" + resolved.error() + ")"));
        journal.clear();
        return report;
    }
    // On failure the journal is kept, so the next start tries again.
    if (Status finished = write_in_place(target, pending.text, nullptr); !finished) {
        report.push_back("cannot finish the interrupted write of " + pending.target_path + ": " + finished.error());
        return report;
    }
    journal.clear();
    report.push_back("finished the interrupted write of " + pending.target_path);
    return report;
}

}  // namespace corvane::writer
