/*
 * Reads the profile list out of a JSON file, makes its records usable and writes the list back by
 * replacing the file. A file that cannot be used as it stands does not stop a load: it adds a line
 * to the notes and sets keep_aside_before_save_. The next save sees that flag and copies the file
 * on disk to a free name beside it before replacing anything, so the flag links the two calls and
 * load belongs before save. The text goes out through a TextSink, so the same writer serves both a
 * file and a string.
 */
#include "profile_store.h"

#include "file_io.h"
#include "store_json.h"
#include "text_sink.h"

#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <unordered_set>

namespace corvane {

namespace {

constexpr std::string_view UNNAMED = "Unnamed";

// The stamp has one-second resolution, so two copies in the same second get the same text;
// keep_original_aside tells them apart with a number. The format gives 15 characters, such as
// "20260314-091500", well within the buffer.
std::string local_time_stamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &parts);
    return buffer;
}

// The name promised here must match the stem built in keep_original_aside, or the notes would
// point the user to a file that never appears.
std::string keep_aside_promise(const std::string& path)
{
    return "the original file will be copied to " + path + ".corrupt-<date-time> before anything is saved over it.";
}

std::string count_text(std::size_t count, std::string_view one, std::string_view many)
{
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// A record counts once at most: either dropped, or repaired even when both its id and its name
// were replaced.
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
        // The order of the tests matters: get_ref throws on a value that is not a string. With the
        // ids "a", "a" and 7, the first record keeps "a" and the other two get new ids, which
        // makes two repaired.
        if (id == record.end() || !id->is_string() || seen_ids.count(id->get_ref<const std::string&>()) != 0) {
            record["id"] = new_profile_id();
            repaired = true;
        }
        // Looked up afresh instead of through the iterator, because adding a member to an
        // ordered_json object can move its members and invalidate id.
        seen_ids.insert(record["id"].get<std::string>());
        const auto name = record.find("name");
        if (name == record.end() || !name->is_string()) {
            record["name"] = UNNAMED;
            repaired = true;
        }
        if (repaired)
            ++repairs.repaired;
        // Moves the record out, so the caller's array holds only emptied values here and must not
        // be read for profiles afterwards.
        profiles.push_back(std::move(record));
    }
    return profiles;
}

}  // namespace

ProfileStore::ProfileStore(std::string path) : path_(std::move(path)) {}

StoreLoad ProfileStore::load()
{
    StoreLoad result;
    // Every load judges the file anew; a flag left from an earlier load must not force a copy of a
    // file that now reads well.
    keep_aside_before_save_ = false;

    std::string bytes;
    int error_number = 0;
    if (Status read = read_whole_file(path_, bytes, &error_number); !read) {
        // A missing file is an ordinary first start, with no note and nothing to preserve. Any
        // other error may hide real data, so the copy is demanded.
        if (error_number == ENOENT)
            return result;
        keep_aside_before_save_ = true;
        result.notes.push_back("The profile store could not be read (" + read.error() +
                               "); starting with no profiles, and " + keep_aside_promise(path_));
        return result;
    }

    JsonRead parsed = read_store_json(bytes);
    bytes = std::string();  // the text is no longer needed; give its memory back before the tree grows
    // Valid JSON of the wrong shape, such as a bare [], joins the parse errors here and takes the
    // same path below.
    if (parsed.error.empty() && !parsed.value.is_object())
        parsed.error = "the top level is not an object";
    if (!parsed.error.empty()) {
        keep_aside_before_save_ = true;
        result.notes.push_back("The profile store " + path_ + " is unreadable (" + parsed.error +
                               "); starting with no profiles, and " + keep_aside_promise(path_));
        return result;
    }

    // The profiles still load, but saving would write the replacement characters and lose the
    // original escapes, hence the copy. Loading goes on, so a note about damaged records can
    // follow this one.
    if (parsed.replaced_escapes != 0) {
        keep_aside_before_save_ = true;
        result.notes.push_back("The profile store " + path_ + " holds " +
                               count_text(parsed.replaced_escapes, "\\u escape", "\\u escapes") +
                               " of half a surrogate pair, read as U+FFFD (\xEF\xBF\xBD); " + keep_aside_promise(path_));
    }

    const auto found = parsed.value.find("profiles");
    if (found == parsed.value.end())
        return result;
    if (!found->is_array()) {
        keep_aside_before_save_ = true;
        result.notes.push_back("The profile store " + path_ +
                               " holds no list of profiles; starting with no profiles, and " +
                               keep_aside_promise(path_));
        return result;
    }

    Repairs repairs;
    result.profiles = usable_records(*found, repairs);
    if (repairs.dropped != 0 || repairs.repaired != 0) {
        keep_aside_before_save_ = true;
        result.notes.push_back("The profile store " + path_ + " had damaged records (" +
                               count_text(repairs.dropped, "record dropped", "records dropped") + ", " +
                               count_text(repairs.repaired, "record repaired", "records repaired") + "); " +
                               keep_aside_promise(path_));
    }
    return result;
}

Status ProfileStore::save(const ProfileList& profiles)
{
    // A failed copy ends the save with the store untouched and the flag still set, so the next
    // save tries the copy again.
    if (keep_aside_before_save_) {
        if (Status kept = keep_original_aside(); !kept)
            return kept;
    }
    // Piece by piece: the whole store's text would cost a long profile's size once more.
    return replace_file_through_links(path_, [&profiles](int fd) {
        TextSink out(STORE_WRITE_PIECE, [fd](std::string_view piece) { return write_all(fd, piece); });
        write_store(out, profiles);
        // Writes out what is still buffered. write_store returns nothing, so this status is the
        // only one through which the replacement learns of a failed write.
        return out.flush();
    });
}

Status ProfileStore::keep_original_aside()
{
    std::string original;
    int error_number = 0;
    if (Status read = read_whole_file(path_, original, &error_number); !read) {
        if (error_number == ENOENT) {
            // Someone removed the file meanwhile: there is nothing left to lose.
            keep_aside_before_save_ = false;
            return Status::success();
        }
        return Status::failure("the unreadable profile store was not replaced, because it could not be copied aside: " +
                               read.error());
    }
    struct stat info {};
    // The copy gets the permission bits of the original, so it is no more widely readable: 0100640
    // masked with 0777 gives 0640. When stat fails, only the owner gets access.
    const unsigned mode = ::stat(path_.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0600;

    const std::string stem = path_ + ".corrupt-" + local_time_stamp();
    // Tries the plain stem, then "-1" up to "-999". Only EEXIST moves on to the next name; another
    // error ends the search at once.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string target = attempt == 0 ? stem : stem + "-" + std::to_string(attempt);
        Status created = create_new_file(target, original, mode, &error_number);
        if (created) {
            kept_aside_path_ = target;
            keep_aside_before_save_ = false;
            return Status::success();
        }
        if (error_number != EEXIST)
            return Status::failure(
                "the unreadable profile store was not replaced, because it could not be copied aside: " +
                created.error());
    }
    return Status::failure("the unreadable profile store was not replaced, because no free name was left beside it");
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
    // An estimate to avoid regrowth, not a limit. One profile with 1000 bytes of content and a
    // 10-byte name gives 32 + 1000 + 10 + 128 = 1170, and 1170 / 16 = 73 more are reserved.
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
