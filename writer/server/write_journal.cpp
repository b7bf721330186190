// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "writer/server/write_journal.h"

#include "core/platform/file_io.h"
#include "writer/protocol/protocol.h"
#include "writer/server/file_platform.h"
#include "writer/server/hosts_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace corvane::writer {

namespace {

// Keeps one unfinished write on disk as a target line followed by a framed text. record builds it
// under a temporary name and renames it into place, pending reads it back and accepts it only if
// line, frame and total length agree, and clear removes both names. Each of them starts with
// open_folder and then works relative to the descriptor it hands back, so the folder that was
// checked is the one that gets changed.
constexpr const char* JOURNAL_NAME = "hosts.journal";
constexpr const char* JOURNAL_TEMP_NAME = "hosts.journal.new";
constexpr std::string_view TARGET_PREFIX = "CORVANE-JOURNAL ";

}  // namespace

Status WriteJournal::open_folder(bool create, UniqueFd& folder) const
{
    if (folder_.empty())
        return failure("no journal folder is set");
    // An existing folder is accepted here and keeps its mode; the ownership and permission test
    // below decides whether it can be used.
    if (create && ::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST)
        return failure(errno_description(errno, folder_));
    folder.reset(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) {
        // Saved first, because building the message may change errno.
        const int error = errno;
        return failure(error == ELOOP ? "the journal folder " + folder_ + " is a link"
                                      : errno_description(error, folder_));
    }
    struct stat info {};
    if (::fstat(folder.get(), &info) != 0)
        return failure(errno_description(errno, folder_));
    // Reading the folder gives nobody anything: the journal file is 0600 and holds a text meant for
    // the world-readable hosts file. What matters is that nobody but root can add, swap or remove
    // entries, so a root folder left 0755 by an installer is as good as a 0700 one.
    if (!trusted_owner(info.st_uid) || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        folder.reset();
        return failure("the journal folder " + folder_ + " is not root's alone");
    }
    return Status{};
}

Status WriteJournal::record(const std::string& target_path, std::string_view text)
{
    UniqueFd folder;
    if (Status opened = open_folder(true, folder); !opened)
        return opened;
    ::unlinkat(folder.get(), JOURNAL_TEMP_NAME, 0);
    // O_EXCL insists on a new file, so a temporary left by an interrupted record has to be
    // unlinked beforehand.
    UniqueFd file(
        ::openat(folder.get(), JOURNAL_TEMP_NAME, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.valid())
        return failure(errno_description(errno, folder_ + "/" + JOURNAL_TEMP_NAME));
    const std::string head = std::string(TARGET_PREFIX) + target_path + "\n" + frame_header(text.size());
    // For "/etc/hosts" the target line takes 16 + 10 + 1 = 27 bytes, so the text starts at 27 plus
    // the length of the frame header.
    const auto text_at = static_cast<off_t>(head.size());
    int error = write_streaming(file.get(), head, 0);
    if (error == 0)
        error = write_streaming(file.get(), text, text_at);
    if (error == 0)
        error = write_streaming(file.get(), FRAME_TRAILER, text_at + static_cast<off_t>(text.size()));
    // Its contents and size on disk before the name says the journal is whole; its times do not matter.
    if (error == 0)
        error = flush_data(file.get());
    if (error == 0 && ::renameat(folder.get(), JOURNAL_TEMP_NAME, folder.get(), JOURNAL_NAME) != 0)
        error = errno;
    // Syncing the folder makes the rename itself durable, not just the file's contents.
    if (error == 0 && ::fsync(folder.get()) != 0)
        error = errno;
    if (error != 0) {
        ::unlinkat(folder.get(), JOURNAL_TEMP_NAME, 0);
        return failure(errno_description(error, folder_ + "/" + JOURNAL_NAME));
    }
    return Status{};
}

// Best effort: failures are not reported. Without the folder sync, a removed journal could
// reappear after a crash and be taken as pending again.
void WriteJournal::clear()
{
    UniqueFd folder;
    if (!open_folder(false, folder))
        return;
    ::unlinkat(folder.get(), JOURNAL_NAME, 0);
    ::unlinkat(folder.get(), JOURNAL_TEMP_NAME, 0);
    ::fsync(folder.get());
}

bool WriteJournal::pending(Pending& write)
{
    UniqueFd folder;
    if (!open_folder(false, folder))
        return false;
    UniqueFd file(::openat(folder.get(), JOURNAL_NAME, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || !trusted_owner(info.st_uid)) {
        ::unlinkat(folder.get(), JOURNAL_TEMP_NAME, 0);
        return false;
    }
    write.bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < write.bytes.size()) {
        const ssize_t got = ::read(file.get(), write.bytes.data() + done, write.bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    write.bytes.resize(done);
    // The view is taken only after the final resize, since write.text will point into this buffer
    // and a later change of bytes could leave it dangling.
    const std::string_view bytes = write.bytes;
    const std::size_t line_end = bytes.find('\n');
    FrameHeader header;
    std::string why;
    // The order matters: line_end is known to be valid before it is used as an offset, and the
    // scan fills header before open_frame needs it. The last test rejects extra bytes after the
    // frame.
    if (bytes.substr(0, TARGET_PREFIX.size()) != TARGET_PREFIX || line_end == std::string_view::npos ||
        scan_frame_header(bytes.substr(line_end + 1), header) != HeaderScan::found ||
        !open_frame(bytes.substr(line_end + 1), header, write.text, why) ||
        bytes.size() != line_end + 1 + header.frame_bytes()) {
        clear();
        return false;
    }
    // With "/etc/hosts" line_end is 26, so 10 bytes are taken from offset 16.
    write.target_path = std::string(bytes.substr(TARGET_PREFIX.size(), line_end - TARGET_PREFIX.size()));
    return true;
}

}  // namespace corvane::writer
