// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/remote_profiles.h"

#include "commands/apply_remote_refresh.h"
#include "commands/qt_text.h"
#include "commands/remote_refresh.h"
#include "core/remote/remote_profile.h"
#include "core/remote/remote_url.h"
#include "core/store/profile_name_rules.h"
#include "core/text/text.h"
#include "remote/remote_source_fetcher.h"
#include "ui/dialogs.h"
#include "ui/hosts_editor.h"
#include "ui/profile_item.h"
#include "ui/remote_bar.h"
#include "ui/shortcuts.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>

#include <utility>

namespace corvane::ui {

namespace {

using namespace std::chrono_literals;

// Pause before apply_waiting() looks again whether the dialog that held it up has closed.
constexpr auto DIALOG_RETRY = 200ms;

// Tells where the profile comes from and how it is refreshed. RefreshInterval::Off is worded
// apart, since such a profile has no interval to name.
QString row_tooltip(const RemoteSource& source)
{
    const QString every = source.every == RefreshInterval::Off
                              ? QStringLiteral("refreshed only with the Refresh button")
                              : QStringLiteral("refreshed ") + to_qstring(interval_word(source.every));
    // Both values go into one arg() call, which fills the markers in a single pass. With chained
    // calls, a percent escape such as %2F in the address would be taken for the marker %2.
    return QStringLiteral("Remote profile from %1, %2").arg(to_qstring(source.url), every);
}

// Shared by the two ways apply() announces new text, the direct report and the notice that goes
// with a sync. The dropped lines are mentioned only when there are some.
QString updated_text(const QString& name, const FetchOutcome& outcome)
{
    QString text = QStringLiteral("Updated remote profile %1: %2").arg(name, line_count_text(outcome.line_count));
    if (outcome.dropped_lines > 0)
        text += QStringLiteral(" (%1 dropped by the block-list rule)").arg(line_count_text(outcome.dropped_lines));
    return text;
}

}  // namespace

// A null fetcher is replaced by the network one and an empty clock by seconds_since_epoch, so a
// caller can pass its own of either. fetcher_ is declared before refresh_ in the class and is
// therefore ready when refresh_ takes a reference to it. The profile list is reached through
// window_.state() at each call, not captured once.
RemoteProfiles::RemoteProfiles(Window window, std::unique_ptr<RemoteSourceFetcher> fetcher,
                               std::function<std::int64_t()> clock, QObject* parent)
    : QObject(parent),
      window_(std::move(window)),
      fetcher_(fetcher ? std::move(fetcher) : make_network_fetcher()),
      refresh_(new RemoteRefresh(
          *fetcher_, clock ? std::move(clock) : std::function<std::int64_t()>(seconds_since_epoch),
          [this]() -> const ProfileList& { return window_.state().profiles; }, this))
{
    // A queued connection stores its arguments by meta type until the event loop delivers them, so
    // the type is registered before the connect below.
    qRegisterMetaType<corvane::FetchOutcome>();
    // Queued: an outcome is applied from the event loop, never in the middle of the command that asked.
    connect(fetcher_.get(), &RemoteSourceFetcher::finished, this, &RemoteProfiles::on_fetched, Qt::QueuedConnection);
    connect(refresh_, &RemoteRefresh::due, this, [this] {
        if (!window_.closed())
            refresh_->run_due();
    });
    // One shot per start: apply_waiting() starts the timer again itself for as long as a dialog
    // stays open.
    retry_.setSingleShot(true);
    retry_.setInterval(DIALOG_RETRY);
    connect(&retry_, &QTimer::timeout, this, &RemoteProfiles::apply_waiting);

    new_remote_profile_ = new QAction(QStringLiteral("New Remote Profile…"), this);
    new_remote_profile_->setObjectName(QStringLiteral("action_new_remote_profile"));
    new_remote_profile_->setShortcut(shortcuts::new_remote_profile());
    // The shortcut works wherever the focus is inside the window, but only because the action is
    // also added to the root widget below.
    new_remote_profile_->setShortcutContext(Qt::WindowShortcut);
    window_.root.addAction(new_remote_profile_);
    connect(new_remote_profile_, &QAction::triggered, this, &RemoteProfiles::create_remote_profile);
}

// Defined here because the header only forward-declares RemoteSourceFetcher, and the unique_ptr
// needs the complete type to delete it.
RemoteProfiles::~RemoteProfiles() = default;

// The button triggers the action instead of calling create_remote_profile() itself, so click and
// shortcut take one path. The tooltip reads the shortcut from the action for the same reason.
QPushButton* RemoteProfiles::make_button(QWidget* parent)
{
    auto* button = new QPushButton(QStringLiteral("＋ New Remote Profile…"), parent);
    button->setObjectName(QStringLiteral("new_remote_profile_button"));
    button->setToolTip(QStringLiteral("A profile downloaded from an address and refreshed by itself (%1)")
                           .arg(new_remote_profile_->shortcut().toString(QKeySequence::NativeText)));
    connect(button, &QPushButton::clicked, new_remote_profile_, &QAction::trigger);
    return button;
}

// The bar starts hidden, and show_current() reveals it for a remote profile. Until this has been
// called bar_ is null and show_current() returns at once, leaving the editor's read-only state
// alone too.
RemoteBar* RemoteProfiles::make_bar(QWidget* parent)
{
    bar_ = new RemoteBar(parent);
    bar_->hide();
    connect(bar_, &RemoteBar::refresh_clicked, this, &RemoteProfiles::refresh_current);
    connect(bar_, &RemoteBar::make_local_clicked, this, &RemoteProfiles::make_current_local);
    return bar_;
}

// The first run is asked for here; later ones come through the due signal connected in the
// constructor, which calls the same run_due().
void RemoteProfiles::start()
{
    refresh_->run_due();
}

// Asks until the answer is usable or the user gives up, and changes the state only after that. The
// new profile is then stored, saved and selected before its first download is requested.
void RemoteProfiles::create_remote_profile()
{
    Dialogs& dialogs = window_.dialogs;
    RemoteProfileRequest request;
    std::string name;
    for (;;) {
        const std::optional<RemoteProfileRequest> answer = dialogs.ask_remote_profile(request);
        if (!answer)
            return;
        request = *answer;
        // The checks and the new profile use the trimmed name, while request keeps the answer as
        // typed for the next round. A name of blanks alone becomes empty and is refused below.
        name = std::string(trim(request.name.toStdString()));
        if (name.empty() && request.url.trimmed().isEmpty())
            return;  // nothing typed: as good as Cancel
        // A refusal asks again with the answer filled in, so nothing typed is lost.
        if (name.empty()) {
            dialogs.show_warning(QStringLiteral("New Remote Profile"), QStringLiteral("Enter a name for the profile."));
        } else if (!is_acceptable_profile_name(name)) {
            dialogs.show_warning(to_qstring(UNACCEPTABLE_NAME_TITLE),
                                 QStringLiteral("A profile name cannot contain line breaks, tabs or other control "
                                                "characters."));
        } else if (const std::string problem = remote_url_problem(request.url.trimmed().toStdString());
                   !problem.empty()) {
            dialogs.show_warning(QStringLiteral("Invalid address"),
                                 QStringLiteral("This address cannot be used: %1.").arg(to_qstring(problem)));
        } else {
            break;
        }
    }

    RemoteSource source;
    source.url = request.url.trimmed().toStdString();
    source.every = request.every;
    source.block_list = request.block_list;
    Profile profile = make_remote_profile(name, source);
    // The id is copied out before the profile is moved into the list, as the local object is not
    // to be read after that.
    const std::string id(profile_id(profile));
    window_.state().profiles.push_back(std::move(profile));
    window_.save_data();
    window_.refresh_sidebar();
    window_.select_profile(id);
    refresh_->fetch(id, source);
    // Comes after fetch() because the bar asks refresh_ whether a download of this profile is in
    // flight.
    show_current();
    refresh_->reschedule();
}

// Does nothing when the current item is not a remote profile, so the bar's signal needs no check
// of its own.
void RemoteProfiles::refresh_current()
{
    const Profile* profile = current_profile();
    const std::optional<RemoteSource> source = profile ? remote_source(*profile) : std::nullopt;
    if (!source)
        return;
    refresh_->fetch(profile_id(*profile), *source);
    show_current();
}

// Turns the current remote profile into an ordinary one that keeps its place and id. An outcome
// that still arrives for it ends in the NotRemote branch of apply().
void RemoteProfiles::make_current_local()
{
    AppState& state = window_.state();
    if (!state.current_profile_id)
        return;
    const std::string id = *state.current_profile_id;
    Profile* profile = state.find_profile(id);
    if (profile == nullptr || !is_remote(*profile))
        return;
    // The name is copied before the save and the sidebar refresh, so the closing message does not
    // depend on the profile pointer still being good.
    const QString name = to_qstring(display_name(*profile));
    make_local(*profile);
    notes_.erase(id);
    window_.save_data();
    window_.refresh_sidebar();
    // Reloads the editor for a profile that is no longer remote, so that its text can be edited
    // again.
    window_.refresh_editor();
    window_.report(
        QStringLiteral("%1 is now a local profile: it is no longer refreshed, and you can edit it").arg(name));
    refresh_->reschedule();
}

// Brings the editor's read-only state and the bar in line with the current item. It works from the
// state alone and can be called repeatedly, after a selection, a fetch or a refresh.
void RemoteProfiles::show_current()
{
    if (bar_ == nullptr)
        return;
    // Switching a profile off takes its conflicts with it, and switching it on again settles them.
    std::erase_if(notes_, [this](const auto& note) {
        // A note whose profile has been deleted goes as well, so the map does not keep ids that
        // are no longer in the list.
        const Profile* noted = window_.state().find_profile(note.first);
        return noted == nullptr || !profile_checked(*noted);
    });
    const Profile* profile = current_profile();
    const std::optional<RemoteSource> source = profile ? remote_source(*profile) : std::nullopt;
    // The text of a remote profile is its last good download; edits would be lost at the next refresh.
    HostsEditor& text = window_.editor();
    // Set only on a real change, because setReadOnly() resets the interaction flags. Going back to
    // false restores normal editing in this way.
    if (text.isReadOnly() != source.has_value())
        text.setReadOnly(source.has_value());
    // Read-only text in Qt can by default be selected with the mouse alone; the keyboard flag lets
    // the user move through it and copy it without one. Neither flag makes it editable.
    if (source)
        text.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    bar_->setVisible(source.has_value());
    if (!source)
        return;
    const std::string id(profile_id(*profile));
    const auto note = notes_.find(id);
    bar_->show_source(*source, refresh_->in_flight(id), note == notes_.end() ? QString() : note->second);
}

// Called for a row of any profile; a local one is left as it is. The marker is a child of the row,
// so it is deleted along with it.
void RemoteProfiles::decorate_row(ProfileItem& row, const Profile& profile) const
{
    const std::optional<RemoteSource> source = remote_source(profile);
    if (!source)
        return;
    QLabel* marker = make_remote_marker(&row, 14);
    marker->setObjectName(QStringLiteral("remote_marker"));
    marker->setContentsMargins(4, 0, 0, 0);
    const QString tip = row_tooltip(*source);
    marker->setToolTip(tip);
    row.lbl()->setToolTip(tip);
    // After the name, before the row's right margin.
    if (auto* layout = qobject_cast<QBoxLayout*>(row.layout()))
        layout->insertWidget(layout->count() - 1, marker);
}

void RemoteProfiles::profiles_changed()
{
    show_current();
    refresh_->reschedule();
}

// take_outcome() gives back the address that was fetched, or nothing when the outcome is not
// wanted, which ends the matter here. The address travels with the outcome so that apply() can
// compare it with the profile's present one.
void RemoteProfiles::on_fetched(const QString& profile_id, const FetchOutcome& outcome)
{
    std::optional<std::string> url = refresh_->take_outcome(profile_id);
    if (!url)
        return;
    waiting_.push_back({profile_id, std::move(*url), outcome});
    apply_waiting();
}

// Applies the queued outcomes in the order they came. A closing window drops them all; an open
// modal dialog leaves the queue untouched and starts the timer that calls this again.
void RemoteProfiles::apply_waiting()
{
    if (window_.closed()) {
        waiting_.clear();
        return;
    }
    if (QApplication::activeModalWidget() != nullptr) {
        retry_.start();
        return;
    }
    while (!waiting_.empty()) {
        // The entry leaves the queue before it is applied, so apply() works on its own copy and a
        // call that led back here would not meet the same entry twice.
        const Waiting waiting = std::move(waiting_.front());
        waiting_.pop_front();
        apply(waiting);
    }
}

// Null when no profile is selected, as when the local hosts are shown, and also when the selected
// id is not in the list. The pointer leads into the state's list and should not be kept across a
// change to it.
const Profile* RemoteProfiles::current_profile() const
{
    const AppState& state = window_.state();
    return state.current_profile_id ? state.find_profile(*state.current_profile_id) : nullptr;
}

// Puts one outcome on the record, then saves, updates the editor or the bar, counts failures, and
// reports or syncs. The save comes before the sync.
void RemoteProfiles::apply(const Waiting& waiting)
{
    // Another program may have changed the store since this window last read it: the outcome goes
    // on the record as it is now.
    window_.take_outside_change();
    AppState& state = window_.state();
    const std::string id = waiting.profile_id.toStdString();
    const FetchOutcome& outcome = waiting.outcome;
    // The fetched address goes along so that a list asked for under an older address is recognised
    // and not stored under the new one.
    const commands::AppliedRefresh applied =
        commands::apply_remote_refresh(state, id, waiting.url, outcome, refresh_->now());
    switch (applied.fate) {
    case commands::AppliedRefresh::Fate::Gone:
    case commands::AppliedRefresh::Fate::NotRemote:
        // Deleted, or made local, while the list was on its way.
        refresh_->reschedule();
        return;
    case commands::AppliedRefresh::Fate::OtherAddress:
        // The address changed meanwhile: what came is another list.
        if (const Profile* profile = state.find_profile(id))
            refresh_->fetch(id, *remote_source(*profile));
        show_current();
        return;
    case commands::AppliedRefresh::Fate::Applied:
        break;
    }

    const bool changed = applied.changed;
    const bool enabled = applied.enabled;
    const QString name = to_qstring(applied.profile_name);
    if (applied.needs_sync()) {
        // Asked only when a profile is switched on: a refresh says what it brought and switches nothing off.
        notes_[id] = commands::new_conflicts_note(name, applied.conflicts_before.names, applied.conflicts_after.names);
        if (!notes_[id].isEmpty() && window_.note)
            window_.note(QStringLiteral("Remote profile %1 brought new conflicts").arg(name),
                         notes_[id] + QStringLiteral(" Open Corvane to see them."));
    }

    window_.save_data();  // may take over a merged list
    // Read after the save, since a merged list may have changed which item is current.
    const bool shown = state.current_profile_id == id;
    const bool local_hosts_shown = !state.current_profile_id.has_value();
    // The editor is reloaded if it shows this profile, or if it shows the local hosts, the profile
    // is enabled and nothing typed there is unsaved. Otherwise only the bar is updated, so unsaved
    // typing is not overwritten.
    if (changed && (shown || (enabled && local_hosts_shown && !window_.editor().document()->isModified())))
        window_.refresh_editor();
    else
        show_current();

    if (outcome.kind == FetchOutcome::Kind::Refused || outcome.kind == FetchOutcome::Kind::Failed) {
        // The equality makes the desktop note appear once per run of failures: the first and
        // second are counted silently, the third is told, the fourth and later are silent again.
        // The count rises first, so it is kept even when no note function is set.
        if (++failures_in_row_[id] == FAILURES_BEFORE_NOTE && window_.note)
            window_.note(QStringLiteral("Remote profile %1 could not be refreshed").arg(name),
                         QStringLiteral("The last %1 refreshes failed (%2); it keeps its last good list. Check the "
                                        "address in Corvane, or your network connection.")
                             .arg(FAILURES_BEFORE_NOTE)
                             .arg(to_qstring(outcome.message)));
    } else {
        // Updated and Unchanged both show that the source answered, so either ends the run and the
        // next failure counts as 1.
        failures_in_row_.erase(id);
    }
    switch (outcome.kind) {
    case FetchOutcome::Kind::Updated:
        // A download that left the stored text as it was is not announced; the next refresh is
        // still scheduled below.
        if (!changed)
            break;
        if (enabled) {
            QString notice = updated_text(name, outcome);
            // The lookup adds an empty entry if there was none, which does no harm: the bar shows
            // an empty note and a missing one alike.
            if (const QString& note = notes_[id]; !note.isEmpty())
                notice += QStringLiteral(". ") + note;
            // The helper's answer brings the notice to the status bar.
            window_.sync_refreshed(notice, applied.cause());
        } else {
            // A profile that is switched off needs no sync, so its message goes straight to the
            // status bar.
            window_.report(updated_text(name, outcome));
        }
        break;
    case FetchOutcome::Kind::Unchanged:
        break;
    case FetchOutcome::Kind::Refused:
    case FetchOutcome::Kind::Failed:
        window_.report(
            QStringLiteral("Remote profile %1 kept its last good list: %2").arg(name, to_qstring(outcome.message)));
        break;
    }
    refresh_->reschedule();
}

}  // namespace corvane::ui
