// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/store/profile_store.h"

#include "core/platform/file_io.h"
#include "core/platform/stored_file.h"
#include "core/store/store_json.h"
#include "core/text/text_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <unordered_set>

namespace corvane {

namespace {

constexpr std::string_view UNNAMED = "Unnamed";

std::string local_time_stamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &parts);
    return buffer;
}

std::string keep_aside_promise(const std::string& path)
{
    return "the original file will be copied to " + path + ".corrupt-<date-time> before anything is saved over it.";
}

std::string count_text(std::size_t count, std::string_view one, std::string_view many)
{
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

struct Repairs {
    std::size_t dropped = 0;
    std::size_t repaired = 0;
};

// Makes every record usable by the rest of the program: an object with a unique string "id" and a
// string "name". Members are changed in place; anything else about a record is kept.
ProfileList usable_records(nlohmann::ordered_json& records, Repairs& repairs)
{
    ProfileList profiles;
    profiles.reserve(records.size());
    std::unordered_set<std::string> seen_ids;
    for (nlohmann::ordered_json& record : records) {
        if (!record.is_object()) {
            ++repairs.dropped;
            continue;
        }
        bool repaired = false;
        const auto id = record.find("id");
        if (id == record.end() || !id->is_string() || seen_ids.count(id->get_ref<const std::string&>()) != 0) {
            record["id"] = new_profile_id();
            repaired = true;
        }
        seen_ids.insert(record["id"].get<std::string>());
        const auto name = record.find("name");
        if (name == record.end() || !name->is_string()) {
            record["name"] = UNNAMED;
            repaired = true;
        }
        if (repaired)
            ++repairs.repaired;
        profiles.push_back(std::move(record));
    }
    return profiles;
}

// What the store's text holds: its profiles, repaired where a record can be, a note for whatever was
// not as it should be, and whether the file must be kept aside before it is saved over.
struct TextRead {
    StoreLoad load;
    bool keep_aside = false;
};

TextRead profiles_from_text(std::string bytes, const std::string& path)
{
    TextRead read;
    JsonRead parsed = read_store_json(bytes);
    bytes = std::string();  // the text is no longer needed; give its memory back before the tree grows
    if (parsed.error.empty() && !parsed.value.is_object())
        parsed.error = "the top level is not an object";
    if (!parsed.error.empty()) {
        read.keep_aside = true;
        read.load.notes.push_back("The profile store " + path + " is unreadable (" + parsed.error +
                                  "); starting with no profiles, and " + keep_aside_promise(path));
        return read;
    }

    if (parsed.replaced_escapes != 0) {
        read.keep_aside = true;
        read.load.notes.push_back(
            "The profile store " + path + " holds " + count_text(parsed.replaced_escapes, "\\u escape", "\\u escapes") +
            " of half a surrogate pair, read as U+FFFD (\xEF\xBF\xBD); " + keep_aside_promise(path));
    }

    const auto found = parsed.value.find("profiles");
    if (found == parsed.value.end())
        return read;
    if (!found->is_array()) {
        read.keep_aside = true;
        read.load.notes.push_back("The profile store " + path +
                                  " holds no list of profiles; starting with no profiles, and " +
                                  keep_aside_promise(path));
        return read;
    }

    Repairs repairs;
    read.load.profiles = usable_records(*found, repairs);
    if (repairs.dropped != 0 || repairs.repaired != 0) {
        read.keep_aside = true;
        read.load.notes.push_back("The profile store " + path + " had damaged records (" +
                                  count_text(repairs.dropped, "record dropped", "records dropped") + ", " +
                                  count_text(repairs.repaired, "record repaired", "records repaired") + "); " +
                                  keep_aside_promise(path));
    }
    return read;
}

}  // namespace

ProfileStore::ProfileStore(std::string path, int folder_fd) : path_(std::move(path)), folder_fd_(folder_fd)
{
    const std::size_t slash = path_.rfind('/');
    name_ = slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

int ProfileStore::open_for_reading() const
{
    // O_NONBLOCK: opening a FIFO put in the store's place must not wait for a writer.
    constexpr int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (folder_fd_ >= 0)
        return ::openat(folder_fd_, name_.c_str(), flags | O_NOFOLLOW);
    return ::open(path_.c_str(), flags);
}

Status ProfileStore::lock(StoreLock& lock, std::chrono::milliseconds wait) const
{
    if (folder_fd_ >= 0)
        return StoreLock::acquire_at(folder_fd_, name_, path_, lock, wait);
    return StoreLock::acquire(path_, lock, wait);
}

StoreStamp ProfileStore::stamp() const
{
    return folder_fd_ >= 0 ? store_stamp_at(folder_fd_, name_) : store_stamp(path_);
}

StoreLoad ProfileStore::load()
{
    StoreLoad result;
    keep_aside_before_save_ = false;

    std::string bytes;
    const int fd = open_for_reading();
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return result;
        keep_aside_before_save_ = true;
        if (error == ELOOP && folder_fd_ >= 0) {
            // Root never writes through a link it did not check, nor over one: saves fail until it is gone.
            result.notes.push_back("The profile store " + path_ +
                                   " is a symbolic link, which Corvane does not follow when it runs as root; "
                                   "starting with no profiles, and nothing is saved over it.");
            return result;
        }
        result.notes.push_back("The profile store could not be read (" + errno_description(error, path_) +
                               "); starting with no profiles, and " + keep_aside_promise(path_));
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
        ::close(fd);
        keep_aside_before_save_ = true;
        result.notes.push_back("The profile store " + path_ +
                               " is not a regular file (a FIFO or a device); starting with no profiles, and nothing "
                               "is saved over it.");
        return result;
    }
    // A folder reads as what it is, the way reading it always has.
    Status read = S_ISDIR(info.st_mode) ? failure(errno_description(EISDIR, path_))
                                        : read_stored_fd(fd, path_, bytes, STORE_MAX_BYTES);
    ::close(fd);
    if (!read) {
        keep_aside_before_save_ = true;
        result.notes.push_back("The profile store could not be read (" + read.error() +
                               "); starting with no profiles, and " + keep_aside_promise(path_));
        return result;
    }

    TextRead held = profiles_from_text(std::move(bytes), path_);
    keep_aside_before_save_ = held.keep_aside;
    return std::move(held.load);
}

Status ProfileStore::save(const ProfileList& profiles, const std::function<void()>& before_replace)
{
    if (keep_aside_before_save_) {
        if (Status kept = keep_original_aside(); !kept)
            return kept;
    }
    // Piece by piece: the whole store's text would cost a long profile's size once more.
    const ContentWriter content = [&profiles, &before_replace](int fd) {
        // The profiles' texts can name internal hosts: the store is its owner's alone, whatever the
        // mode of the file it replaces (older copies left it 0644).
        if (::fchmod(fd, 0600) != 0)
            return errno;
        TextSink out(STORE_WRITE_PIECE, [fd](std::string_view piece) { return write_all(fd, piece); });
        write_store(out, profiles);
        if (const int error = out.flush(); error != 0 || !before_replace)
            return error;
        // The data's flush runs during the wait; the one before the rename is then only the metadata's.
        if (::fdatasync(fd) != 0)
            return errno;
        before_replace();
        return 0;
    };
    if (folder_fd_ >= 0)
        return replace_file_at(folder_fd_, name_, path_, content);
    return replace_file_through_links(path_, content);
}

Status ProfileStore::keep_original_aside()
{
    const std::string not_replaced =
        "the unreadable profile store was not replaced, because it could not be copied aside: ";
    const int source = open_for_reading();
    if (source < 0) {
        const int error = errno;
        if (error == ENOENT) {
            // Someone removed the file meanwhile: there is nothing left to lose.
            keep_aside_before_save_ = false;
            return Status{};
        }
        return failure(not_replaced + errno_description(error, path_));
    }
    struct stat info {};
    if (::fstat(source, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(source);
        if (S_ISDIR(info.st_mode))
            return failure(not_replaced + errno_description(EISDIR, path_));
        return failure(not_replaced + "'" + path_ + "' is not a regular file");
    }
    ::fcntl(source, F_SETFL, ::fcntl(source, F_GETFL) & ~O_NONBLOCK);
    const unsigned mode = info.st_mode & 0777;
    const auto size = static_cast<std::uint64_t>(info.st_size);

    // Beside the store: in root's folder relative to it, else by path (beside a link, not its target).
    const int folder = folder_fd_ >= 0 ? folder_fd_ : AT_FDCWD;
    const std::string& stem_base = folder_fd_ >= 0 ? name_ : path_;
    const std::string stamp = ".corrupt-" + local_time_stamp();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string suffix = attempt == 0 ? stamp : stamp + "-" + std::to_string(attempt);
        int error_number = 0;
        // A name already taken fails before anything is read, so each attempt copies from the start.
        Status created = copy_to_new_file_at(source, size, folder, stem_base + suffix, mode, &error_number);
        if (created) {
            ::close(source);
            kept_aside_path_ = path_ + suffix;
            keep_aside_before_save_ = false;
            return Status{};
        }
        if (error_number != EEXIST) {
            ::close(source);
            return failure(not_replaced + created.error());
        }
    }
    ::close(source);
    return failure("the unreadable profile store was not replaced, because no free name was left beside it");
}

void write_store(TextSink& out, const ProfileList& profiles)
{
    out.append("{\n  \"profiles\": ");
    if (profiles.empty()) {
        out.append("[]");
    } else {
        out.append('[');
        for (std::size_t i = 0; i < profiles.size(); ++i) {
            if (i > 0)
                out.append(',');
            out.append("\n    ");
            write_store_json(out, profiles[i], 4);
        }
        out.append("\n  ]");
    }
    out.append("\n}");
}

std::string dump_store(const ProfileList& profiles)
{
    std::size_t size = 32;
    for (const Profile& p : profiles)
        size += profile_content(p).size() + profile_name(p).size() + 128;
    std::string text;
    text.reserve(size + size / 16);
    TextSink out(text);
    write_store(out, profiles);
    return text;
}

}  // namespace corvane
