// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/history/history_store.h"

#include <QDialog>

#include <vector>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace corvane::ui {

class App;

// The History window: the versions of the hosts file newest first ("Before Corvane" at the
// bottom); the selected one's line diff against the file as it is now, its text, and Restore.
// It stays open beside the main window and follows new versions as they are kept.
class HistoryView final : public QDialog {
    Q_OBJECT

public:
    HistoryView(App& app, QWidget* parent);

    // Lists the versions again, keeping the selection where it can.
    void reload();
    // Selects the row of that version (0: the original); false when it is not listed.
    bool select_version(std::uint64_t number, bool original = false);

private:
    void show_selected();
    void show_entry(const history::HistoryEntry& entry);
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
};

}  // namespace corvane::ui
