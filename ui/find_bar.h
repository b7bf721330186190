// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QFrame>
#include <QString>
#include <QTimer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace corvane::ui {

class DocumentSearch;
class HostsEditor;
class MatchOverlay;

// The find and replace bar over the editor. It finds in the whole text, marks the matches on screen
// and counts them ("3 of 1,204"); replacing goes through the editor like typing, so the modified
// flag and the autosave follow as they do for keystrokes.
class FindBar final : public QFrame {
    Q_OBJECT

public:
    static constexpr int RECOUNT_DELAY_MS = 150;
    // Replace All puts matches that lie within about this many characters of each other in one edit.
    static constexpr int REPLACE_RUN_CHARS = 64 * 1024;

    FindBar(HostsEditor& editor, QWidget* parent);

    // Shows the bar and puts the keyboard in its find field, filled with a one-line selection if any.
    void open_find();
    // The same, with the replace row shown too.
    void open_replace();
    // Hides the bar and its marks; the editor gets the keyboard back.
    void close_bar();

    // Select the next or previous match, wrapping at the text's end and start.
    void find_next();
    void find_previous();
    // Replaces the selected match and selects the next one; without a selected match, finds it first.
    void replace_current();
    // Replaces every match in one edit, taken back by one undo.
    void replace_all();

    int match_count() const;
    // "3 of 1,204", "1,204 matches", "No results" or, after a replace-all, what it did.
    QString count_text() const;

    QLineEdit* find_field() const { return find_field_; }
    QLineEdit* replace_field() const { return replace_field_; }
    QCheckBox* case_box() const { return case_box_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The steps of the constructor.
    void apply_style();
    void set_up_fields();
    void lay_out();
    void connect_actions();

    void open(bool with_replace);
    void on_query_changed();
    void apply_query();
    // Selects the match starting at that position and shows it.
    void select_match(int start);
    // Whether the editor's selection is a match of the query.
    bool match_selected() const;
    void show_count();
    void show_count_soon();

    HostsEditor& editor_;
    DocumentSearch* search_;
    MatchOverlay* overlay_;
    QLineEdit* find_field_;
    QLineEdit* replace_field_;
    QCheckBox* case_box_;
    QLabel* count_;
    QPushButton* previous_button_;
    QPushButton* next_button_;
    QPushButton* replace_button_;
    QPushButton* replace_all_button_;
    QPushButton* close_button_;
    QWidget* replace_row_;
    // The document's revision right after a Replace All, while Undo in the bar's fields takes that back
    // rather than the field's typing; -1 once the fields or the text changed since.
    int replaced_revision_ = -1;
    // Edits and moves are counted once the user pauses, so typing in a long text is not held up.
    QTimer recount_;
};

}  // namespace corvane::ui
