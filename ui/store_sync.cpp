#include "store_sync.h"

#include "store_lock.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <utility>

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

}  // namespace

StoreSync::StoreSync(std::string path, std::chrono::milliseconds settle_delay, QObject* parent)
    : QObject(parent), path_(std::move(path)), store_(path_)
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
    StoreLock::acquire(path_, lock);
    const StoreStamp stamp = store_stamp(path_);
    StoreLoad loaded = store_.load();
    remember(loaded.profiles, stamp);
    watch();
    return loaded;
}

StoreSync::SaveResult StoreSync::save(const ProfileList& ours)
{
    SaveResult result;
    StoreLock lock;
    if (result.status = StoreLock::acquire(path_, lock); !result.status)
        return result;

    const StoreStamp found = store_stamp(path_);
    // A store that vanished is written anew from what the window holds.
    if (found != stamp_ && found.exists) {
        StoreLoad theirs = store_.load();
        if (usable(theirs)) {
            result.notes = std::move(theirs.notes);
            if (theirs.profiles != base_)
                result.merged = merge_profiles(base_, ours, theirs.profiles);
            remember(std::move(theirs.profiles), found);
        } else {
            // The save below keeps the unreadable file aside before it writes over it.
            result.notes.push_back(unusable_change_note(path_));
        }
    }

    const ProfileList& written = result.merged ? result.merged->profiles : ours;
    result.status = store_.save(written);
    if (result.status)
        remember(written, store_stamp(path_));
    watch();
    return result;
}

StoreSync::OutsideChange StoreSync::take_outside_change(const ProfileList& ours)
{
    OutsideChange change;
    StoreLock lock;
    if (!StoreLock::acquire(path_, lock, OUTSIDE_LOCK_WAIT)) {
        check_again_later();
        return change;
    }
    const StoreStamp found = store_stamp(path_);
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
    if (theirs.profiles == base_)
        return change;  // touched, or written back the same
    change.merged = merge_profiles(base_, ours, theirs.profiles);
    base_ = std::move(theirs.profiles);
    return change;
}

void StoreSync::remember(ProfileList profiles, const StoreStamp& stamp)
{
    base_ = std::move(profiles);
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
