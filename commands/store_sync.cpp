// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "commands/store_sync.h"

#include "core/store/store_lock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace corvane::ui {

namespace {

using namespace std::chrono_literals;

// Another holder of the lock is writing right now; the look is repeated after the settle delay
// instead of stalling the window.
constexpr auto OUTSIDE_LOCK_WAIT = 200ms;

// A file that could not be read gives no list at all: it must not read as "every profile removed".
bool usable(const StoreLoad& loaded)
{
    return !(loaded.profiles.empty() && !loaded.notes.empty());
}

std::string unusable_change_note(const std::string& path)
{
    return "The profile store " + path +
           " was changed by another program and cannot be read now; the profiles shown are kept, and that file "
           "is copied aside before the next save.";
}

// The merge base only has to tell whether a profile's text changed, never what it was: each text is
// kept as its SHA-256, so the window does not hold a second copy of every profile (a 200,000-line
// block list would cost its whole size again). A digest is an object, which no text can equal.
constexpr std::string_view CONTENT = "content";
constexpr std::string_view DIGEST = "sha256";

std::string digest_of(const std::string& text)
{
    // Every profile is digested after each save: a long list that did not change would cost its
    // SHA-256 (tens of milliseconds for 8 MB) every time. A text seen lately is known again by its size
    // and a hash of all its bytes that is many times faster.
    struct Seen {
        std::size_t size = 0;
        std::size_t fast = 0;
        std::string digest;
    };
    constexpr std::size_t SEEN_KEPT = 64;
    thread_local std::vector<Seen> seen;
    const std::size_t fast = std::hash<std::string_view>{}(text);
    for (const Seen& entry : seen) {
        if (entry.size == text.size() && entry.fast == fast)
            return entry.digest;
    }
    const QByteArrayView bytes(text.data(), qsizetype(text.size()));
    std::string digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
    if (seen.size() >= SEEN_KEPT)
        seen.erase(seen.begin());
    seen.push_back({text.size(), fast, digest});
    return digest;
}

ProfileList with_digests(const ProfileList& profiles)
{
    ProfileList digested;
    digested.reserve(profiles.size());
    for (const Profile& profile : profiles) {
        if (!profile.is_object()) {
            digested.push_back(profile);
            continue;
        }
        Profile copy = Profile::object();
        for (auto member = profile.begin(); member != profile.end(); ++member) {
            if (member.key() == CONTENT && member->is_string())
                copy[member.key()] = Profile{{std::string(DIGEST), digest_of(member->get_ref<const std::string&>())}};
            else
                copy[member.key()] = *member;
        }
        digested.push_back(std::move(copy));
    }
    return digested;
}

const std::string* digest_in(const Profile& profile)
{
    if (!profile.is_object())
        return nullptr;
    const auto content = profile.find(CONTENT);
    if (content == profile.end() || !content->is_object())
        return nullptr;
    const auto digest = content->find(DIGEST);
    return digest != content->end() && digest->is_string() ? &digest->get_ref<const std::string&>() : nullptr;
}

// merge_profiles against the digested base: ours and theirs take part digested too, and the texts
// are put back afterwards from the side each came from (a merged text is always ours or theirs).
ProfileMerge merge_with_digested_base(const ProfileList& base, const ProfileList& ours, const ProfileList& theirs)
{
    ProfileMerge merged = merge_profiles(base, with_digests(ours), with_digests(theirs));
    std::unordered_map<std::string, const Profile*> texts;
    for (const ProfileList* side : {&ours, &theirs}) {
        for (const Profile& profile : *side) {
            if (!profile.is_object())
                continue;
            const auto content = profile.find(CONTENT);
            if (content != profile.end() && content->is_string())
                texts.emplace(digest_of(content->get_ref<const std::string&>()), &*content);
        }
    }
    // Never reached while merged texts come from either side; should it be, ours by id keeps the text.
    const auto same_id_text = [&](const Profile& merged_profile) -> Profile {
        for (const ProfileList* side : {&ours, &theirs}) {
            for (const Profile& profile : *side) {
                if (profile.is_object() && profile.value("id", Profile()) == merged_profile.value("id", Profile()) &&
                    profile.contains(CONTENT))
                    return profile.at(std::string(CONTENT));
            }
        }
        return std::string();
    };
    for (Profile& profile : merged.profiles) {
        if (const std::string* digest = digest_in(profile)) {
            const auto text = texts.find(*digest);
            profile[std::string(CONTENT)] = text != texts.end() ? *text->second : same_id_text(profile);
        }
    }
    return merged;
}

}  // namespace

StoreSync::StoreSync(std::string path, int folder_fd, std::chrono::milliseconds settle_delay, QObject* parent)
    : QObject(parent), path_(std::move(path)), store_(path_, folder_fd)
{
    settle_.setSingleShot(true);
    settle_.setInterval(settle_delay);
    connect(&settle_, &QTimer::timeout, this, &StoreSync::changed_outside);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &StoreSync::on_watched_path_changed);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &StoreSync::on_watched_path_changed);
}

StoreLoad StoreSync::load()
{
    // Reading alone is safe without the lock (writers replace the file by rename), so a holder that
    // keeps it too long delays the start but does not stop it.
    StoreLock lock;
    store_.lock(lock);
    const StoreStamp stamp = store_.stamp();
    StoreLoad loaded = store_.load();
    remember(loaded.profiles, stamp);
    watch();
    return loaded;
}

StoreSync::SaveResult StoreSync::save(const ProfileList& ours)
{
    SaveResult result;
    StoreLock lock;
    if (result.status = store_.lock(lock); !result.status)
        return result;

    const StoreStamp found = store_.stamp();
    // A store that vanished is written anew from what the window holds.
    if (found != stamp_ && found.exists) {
        StoreLoad theirs = store_.load();
        if (usable(theirs)) {
            result.notes = std::move(theirs.notes);
            if (with_digests(theirs.profiles) != base_)
                result.merged = merge_with_digested_base(base_, ours, theirs.profiles);
            remember(theirs.profiles, found);
        } else {
            // The save below keeps the unreadable file aside before it writes over it.
            result.notes.push_back(unusable_change_note(path_));
        }
    }

    const ProfileList& written = result.merged ? result.merged->profiles : ours;
    result.status = store_.save(written);
    if (result.status)
        remember(written, store_.stamp());
    watch();
    return result;
}

StoreSync::OutsideChange StoreSync::take_outside_change(const ProfileList& ours)
{
    OutsideChange change;
    StoreLock lock;
    if (!store_.lock(lock, OUTSIDE_LOCK_WAIT)) {
        check_again_later();
        return change;
    }
    const StoreStamp found = store_.stamp();
    watch();
    if (found == stamp_)
        return change;
    stamp_ = found;
    // Removed: the next save writes the file again from what the window holds.
    if (!found.exists)
        return change;

    StoreLoad theirs = store_.load();
    if (!usable(theirs)) {
        change.notes.push_back(unusable_change_note(path_));
        return change;
    }
    change.notes = std::move(theirs.notes);
    ProfileList digested = with_digests(theirs.profiles);
    if (digested == base_)
        return change;  // touched, or written back the same
    change.merged = merge_with_digested_base(base_, ours, theirs.profiles);
    base_ = std::move(digested);
    return change;
}

void StoreSync::remember(const ProfileList& profiles, const StoreStamp& stamp)
{
    base_ = with_digests(profiles);
    stamp_ = stamp;
}

void StoreSync::watch()
{
    // A save by rename leaves the watch on the old file behind, and a missing store has no file to
    // watch: the folder sees both. Through a symbolic link, the folder of the target is the one that
    // changes.
    QStringList paths;
    const QString file = QString::fromStdString(path_);
    const QFileInfo info(file);
    if (info.exists())
        paths << file;
    paths << info.absolutePath();
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (!target.isEmpty())
            paths << QFileInfo(target).absolutePath();
    }
    const QStringList watched = watcher_.files() + watcher_.directories();
    for (const QString& path : paths) {
        if (!watched.contains(path) && QFileInfo::exists(path))
            watcher_.addPath(path);
    }
}

void StoreSync::on_watched_path_changed()
{
    settle_.start();
}

}  // namespace corvane::ui
