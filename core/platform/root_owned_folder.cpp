// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/platform/root_owned_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace corvane {

namespace {

// Walks an absolute path from / down to the data folder, holding each folder open while the next
// is opened relative to it, so what was checked is what gets used. The names still to visit sit on
// a stack; a link puts its target's names on top, so they go through the same checks as the rest.
// Each folder opened is judged by its owner and mode before anything below it is touched. A
// refusal becomes one message telling the user which account to run the program as.
constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// The kernel's own limit on links in one lookup.
constexpr int MAX_LINKS = 40;

// Gives the login name for messages, or text such as "user 1000" when the account has no usable
// entry.
std::string user_name(uid_t uid)
{
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // getpwuid_r also returns 0 when no entry matches, leaving found null, so both are tested. The
    // name points into buffer and is copied into the returned string before buffer goes away.
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr && found->pw_name[0] != '\0')
        return found->pw_name;
    return "user " + std::to_string(uid);
}

std::string administrator_note()
{
    return "; it asks for the administrator password when it writes /etc/hosts";
}

Status belongs_to(const std::string& path, uid_t owner, std::string_view program)
{
    const std::string name = user_name(owner);
    return failure("the profiles in " + path + " belong to " + name + ": run " + std::string(program) + " as " + name +
                   administrator_note());
}

// Used where root owns the folder but others can write to it: there is no single owner to name, so
// the message names the folder instead.
Status changeable_by_others(const std::string& path, const std::string& folder, std::string_view program)
{
    return failure("the profiles in " + path + " are not root's alone (other users can change " + folder + "): run " +
                   std::string(program) + " as the user they belong to" + administrator_note());
}

std::string joined(const std::string& folder, const std::string& name)
{
    // Without the case for / the result would start with two slashes, as in "//etc".
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The components of a path in reverse, so the next one to walk is at the back.
void push_components(const std::string& path, std::vector<std::string>& pending)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        // Empty parts from doubled or trailing slashes are dropped: "/srv//data/" gives srv and
        // data, pushed as data, srv so that srv is popped first.
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    for (auto part = parts.rbegin(); part != parts.rend(); ++part)
        pending.push_back(*part);
}

// A folder is root's alone when root owns it and nobody else may add, remove or rename entries in
// it. Sticky folders (/tmp) let others add entries but never touch root's, which is enough on the
// way down; the data folder itself must not let anyone else add a file.
Status check_folder(int fd, const std::string& shown, bool last, const std::string& path, std::string_view program)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return failure(errno_description(errno, shown));
    if (info.st_uid != 0)
        return belongs_to(path, info.st_uid, program);
    // Group write counts only for a group other than root's: mode 0775 passes with group 0 and is
    // refused with group 100.
    const bool group_can_write = (info.st_mode & S_IWGRP) != 0 && info.st_gid != 0;
    const bool others_can_write = (info.st_mode & S_IWOTH) != 0;
    const bool sticky = (info.st_mode & S_ISVTX) != 0;
    // A root-owned folder of mode 1777 passes here when last is false and is refused when it is
    // true; mode 0777 is refused either way.
    if ((group_can_write || others_can_write) && (last || !sticky))
        return changeable_by_others(path, shown, program);
    return Status{};
}

int open_root()
{
    return ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

Status read_link_at(int folder, const std::string& name, const std::string& shown, std::string& target)
{
    std::string buffer(4096, '\0');
    const ssize_t got = ::readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
    if (got < 0)
        return failure(errno_description(errno, shown));
    // readlinkat cuts a long target short without an error, so a completely full buffer may hold
    // only part of it. The longest target accepted is 4095 bytes.
    if (static_cast<std::size_t>(got) >= buffer.size())
        return failure(errno_description(ENAMETOOLONG, shown));
    buffer.resize(static_cast<std::size_t>(got));
    target = std::move(buffer);
    return Status{};
}

}  // namespace

// current is the one folder held open, and reached is its path as text, used only in messages. fd
// is set at the very end, so every earlier return leaves it at -1; a descriptor handed out is the
// caller's to close.
Status open_root_owned_folder(const std::string& path, bool create, std::string_view program, int& fd)
{
    fd = -1;
    if (path.empty() || path.front() != '/')
        return failure("the data folder " + path +
                       " is not an absolute path; as root only a folder that can be checked from / is used");

    int current = open_root();
    if (current < 0)
        return failure(errno_description(errno, "/"));
    std::string reached = "/";
    std::vector<std::string> pending;
    push_components(path, pending);
    int links = 0;
    // Captures current by reference, so it closes whichever folder is held at that moment. The
    // status is built before the call, so close cannot disturb the errno it describes.
    const auto give_up = [&current](Status status) {
        ::close(current);
        return status;
    };
    if (Status checked = check_folder(current, reached, pending.empty(), path, program); !checked)
        return give_up(checked);

    while (!pending.empty()) {
        const std::string name = std::move(pending.back());
        pending.pop_back();
        if (name == ".")
            continue;
        const std::string shown = joined(reached, name);
        int next = ::openat(current, name.c_str(), FOLDER_FLAGS);
        if (next < 0 && errno == ENOENT) {
            if (!create) {
                // The part that exists is root's: nothing below it can be another user's.
                ::close(current);
                return Status{};
            }
            // The parent has already passed check_folder, so nothing is created inside a folder
            // that was refused.
            if (::mkdirat(current, name.c_str(), 0700) != 0 && errno != EEXIST)
                return give_up(failure("cannot create the data folder: " + errno_description(errno, shown)));
            // Whatever is there now (someone may have been quicker) is checked like any other.
            next = ::openat(current, name.c_str(), FOLDER_FLAGS);
        }
        // The open flags make a link fail with either of these errors, and a plain file fails with
        // ENOTDIR too, so the entry itself has to be looked at to tell them apart.
        if (next < 0 && (errno == ELOOP || errno == ENOTDIR)) {
            // Kept because fstatat may overwrite errno before the message is made.
            const int open_error = errno;
            struct stat entry {};
            if (::fstatat(current, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
                return give_up(failure(errno_description(errno, shown)));
            if (!S_ISLNK(entry.st_mode))
                return give_up(failure(errno_description(open_error, shown)));
            // Only its owner can change where a link points; the folder holding it has passed.
            if (entry.st_uid != 0)
                return give_up(belongs_to(path, entry.st_uid, program));
            // Counts links over the whole walk, so two links naming each other end with ELOOP at
            // the 41st instead of looping forever.
            if (++links > MAX_LINKS)
                return give_up(failure(errno_description(ELOOP, path)));
            std::string target;
            if (Status read = read_link_at(current, name, shown, target); !read)
                return give_up(read);
            if (target.empty())
                return give_up(failure(errno_description(ENOENT, shown)));
            // The target's names go above those still waiting: with c left to visit, a link to d/e
            // makes the order d, e, c. A relative target continues from current, the folder that
            // holds the link.
            push_components(target, pending);
            if (target.front() == '/') {
                ::close(current);
                // An absolute target starts again at /, which is checked anew because it may now
                // be the final folder.
                current = open_root();
                if (current < 0)
                    return failure(errno_description(errno, "/"));
                reached = "/";
                if (Status checked = check_folder(current, reached, pending.empty(), path, program); !checked)
                    return give_up(checked);
            }
            continue;
        }
        if (next < 0)
            return give_up(failure(errno_description(errno, shown)));
        ::close(current);
        // The parent is closed only once its child is open; from here on give_up closes the child.
        current = next;
        reached = shown;
        if (Status checked = check_folder(current, reached, pending.empty(), path, program); !checked)
            return give_up(checked);
    }
    fd = current;
    return Status{};
}

}  // namespace corvane
