// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/history/history_store.h"
#include "ui/history_view_load.h"

#include <QDialog>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QThread;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace corvane::ui {

class App;

// The History window: the versions of the hosts file newest first ("Before Corvane" at the
// bottom); the selected one's line diff against the file as it is now, its text, and Restore.
// It stays open beside the main window and follows new versions as they are kept.
//
// The list comes from the history's index alone; the selected version is read, checked and compared
// on a thread of its own, one at a time, so the list answers while a long text is read. A selection
// made meanwhile is read next; the ones in between are skipped.
class HistoryView final : public QDialog {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading)

public:
    HistoryView(App& app, QWidget* parent);
    ~HistoryView() override;

    // Lists the versions again, keeping the selection where it can.
    void reload();
    // Selects the row of that version (0: the original); false when it is not listed.
    bool select_version(std::uint64_t number, bool original = false);
    // Whether a version is still being read: its diff and its text are shown once this turns false.
    bool loading() const { return loader_ != nullptr; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    // A closed view keeps no copy of a long text: the workspace and both views are emptied (the
    // next reading pays for fresh memory again). Only while no reading runs.
    void let_go_of_texts();
    void show_selected();
    void start_loading(VersionRequest request);
    // The legend above the diff; hidden while there is no diff, so a reader never lands on a blank label.
    void show_legend(const QString& text);
    // Whether the request is of the version selected now.
    bool shows(const VersionRequest& request) const;
    void show_diff(const VersionRequest& request, const LoadedDiff& loaded);
    // The text the last reading laid out in the workspace; called when no reading runs.
    void show_text(const VersionRequest& request);
    void show_failure(const history::HistoryEntry& entry, const QString& reason);
    void restore_selected();
    const history::HistoryEntry* selected_entry() const;

    App& app_;
    std::vector<history::HistoryEntry> entries_;
    QListWidget* list_ = nullptr;
    QLabel* summary_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QPlainTextEdit* diff_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QPushButton* restore_ = nullptr;
    QLabel* legend_ = nullptr;
    std::unique_ptr<VersionWorkspace> workspace_;
    QThread* loader_ = nullptr;
    // Set when the reading under way is no longer wanted past its diff.
    std::shared_ptr<std::atomic<bool>> superseded_;
    // The selection made while another was being read: read next, once that one is done.
    std::optional<VersionRequest> waiting_;
};

}  // namespace corvane::ui
