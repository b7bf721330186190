// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/find_bar.h"

#include "ui/accessible_widgets.h"
#include "ui/count_text.h"
#include "ui/document_search.h"
#include "ui/hosts_editor.h"
#include "ui/match_overlay.h"
#include "ui/theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <span>

namespace corvane::ui {

namespace {

QPushButton* tool_button(const QString& text, const QString& name, const QString& tip, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    // A one-symbol button needs no more room than its symbol.
    if (text.size() <= 2)
        button->setFixedWidth(button->fontMetrics().horizontalAdvance(text) + 20);
    return button;
}

// Replaces a run of matches (document positions, in order, not overlapping) by one insertion of the
// text from the first one's start to the last one's end, with every match in it replaced.
void replace_run(QTextCursor& cursor, std::span<const int> run, int length, const QString& replacement)
{
    const int from = run.front();
    cursor.setPosition(from);
    cursor.setPosition(run.back() + length, QTextCursor::KeepAnchor);
    // Block separators come as U+2029 and go back in as block separators; U+2028 stays a character.
    const QString old = cursor.selectedText();
    QString text;
    text.reserve(old.size() + qsizetype(run.size()) * (replacement.size() - length));
    qsizetype at = 0;
    for (const int match : run) {
        text.append(QStringView(old).sliced(at, match - from - at));
        text.append(replacement);
        at = match - from + length;
    }
    cursor.insertText(text);
}

// Where a position ends once every match is replaced one by one, as a cursor in the text is moved by
// such edits: inside a match or at its start, after its replacement; else by the change in length of
// the matches before it.
int position_after_replacing(const std::vector<int>& matches, int length, qsizetype replacement, int position)
{
    const auto after = std::upper_bound(matches.begin(), matches.end(), position);
    const auto before = int(after - matches.begin());
    const int growth = int(replacement) - length;
    if (before > 0 && position < *(after - 1) + length)
        return *(after - 1) + growth * (before - 1) + int(replacement);
    return position + growth * before;
}

}  // namespace

FindBar::FindBar(HostsEditor& editor, QWidget* parent)
    : QFrame(parent),
      editor_(editor),
      search_(new DocumentSearch(*editor.document(), this)),
      overlay_(new MatchOverlay(editor, *search_)),
      find_field_(new QLineEdit(this)),
      replace_field_(new QLineEdit(this)),
      case_box_(new QCheckBox(QStringLiteral("Aa"), this)),
      count_(new QLabel(this)),
      previous_button_(tool_button(QStringLiteral("↑"), QStringLiteral("find_previous"),
                                   QStringLiteral("Previous match (Shift+F3)"), this)),
      next_button_(
          tool_button(QStringLiteral("↓"), QStringLiteral("find_next"), QStringLiteral("Next match (F3)"), this)),
      replace_button_(tool_button(QStringLiteral("Replace"), QStringLiteral("replace"),
                                  QStringLiteral("Replace this match"), this)),
      replace_all_button_(tool_button(QStringLiteral("Replace All"), QStringLiteral("replace_all"),
                                      QStringLiteral("Replace every match"), this)),
      close_button_(
          tool_button(QStringLiteral("✕"), QStringLiteral("find_close"), QStringLiteral("Close (Esc)"), this)),
      replace_row_(new QWidget(this))
{
    apply_style();
    overlay_->hide();
    set_up_fields();
    lay_out();
    connect_actions();
    hide();
}

void FindBar::apply_style()
{
    setObjectName(QStringLiteral("find_bar"));
    setStyleSheet(
        QStringLiteral("QFrame#find_bar { background-color: %1; border-bottom: 1px solid %2; }"
                       "QFrame#find_bar QLabel, QFrame#find_bar QCheckBox { color: %3; }"
                       "QFrame#find_bar QLineEdit { background-color: %4; color: %5; border: 1px solid #3C3C3C;"
                       " padding: 2px 4px; selection-background-color: #264F78; }"
                       "QFrame#find_bar QLineEdit:focus { border-color: %6; }"
                       "QFrame#find_bar QLineEdit[found=\"false\"] { border-color: #BE1100; }")
            .arg(theme::SIDEBAR_BACKGROUND, theme::HEADER_BACKGROUND, theme::ITEM_TEXT, theme::PANE_BACKGROUND,
                 theme::EDITOR_TEXT, theme::FOCUS_MARK));
}

void FindBar::set_up_fields()
{
    find_field_->setObjectName(QStringLiteral("find_field"));
    find_field_->setPlaceholderText(QStringLiteral("Find"));
    find_field_->setClearButtonEnabled(true);
    find_field_->setProperty("found", true);
    find_field_->installEventFilter(this);
    find_field_->setAccessibleName(QStringLiteral("Find"));
    name_clear_button(*find_field_);
    replace_field_->setObjectName(QStringLiteral("replace_field"));
    replace_field_->setPlaceholderText(QStringLiteral("Replace"));
    replace_field_->installEventFilter(this);
    replace_field_->setAccessibleName(QStringLiteral("Replace with"));
    case_box_->setObjectName(QStringLiteral("find_case"));
    case_box_->setToolTip(QStringLiteral("Match case"));
    case_box_->setAccessibleName(QStringLiteral("Match case"));
    previous_button_->setAccessibleName(QStringLiteral("Previous match"));
    next_button_->setAccessibleName(QStringLiteral("Next match"));
    close_button_->setAccessibleName(QStringLiteral("Close"));
    case_box_->setFocusPolicy(Qt::NoFocus);
    count_->setObjectName(QStringLiteral("find_count"));
    count_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("999,999 of 999,999")));
}

void FindBar::lay_out()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(4);
    auto* find_row = new QHBoxLayout;
    find_row->setSpacing(6);
    find_row->addWidget(find_field_, 1);
    find_row->addWidget(case_box_);
    find_row->addWidget(count_);
    find_row->addWidget(previous_button_);
    find_row->addWidget(next_button_);
    find_row->addWidget(close_button_);
    layout->addLayout(find_row);
    auto* replace_layout = new QHBoxLayout(replace_row_);
    replace_layout->setContentsMargins(0, 0, 0, 0);
    replace_layout->setSpacing(6);
    replace_layout->addWidget(replace_field_, 1);
    replace_layout->addWidget(replace_button_);
    replace_layout->addWidget(replace_all_button_);
    layout->addWidget(replace_row_);
}

void FindBar::connect_actions()
{
    connect(find_field_, &QLineEdit::textEdited, this, &FindBar::on_query_changed);
    // Once the user types in the bar again, Undo there is the field's own.
    for (QLineEdit* field : {find_field_, replace_field_})
        connect(field, &QLineEdit::textEdited, this, [this] { replaced_revision_ = -1; });
    connect(case_box_, &QCheckBox::toggled, this, &FindBar::on_query_changed);
    connect(previous_button_, &QPushButton::clicked, this, &FindBar::find_previous);
    connect(next_button_, &QPushButton::clicked, this, &FindBar::find_next);
    connect(replace_button_, &QPushButton::clicked, this, &FindBar::replace_current);
    connect(replace_all_button_, &QPushButton::clicked, this, &FindBar::replace_all);
    connect(close_button_, &QPushButton::clicked, this, &FindBar::close_bar);
    // The count follows edits and moves of the selection; the matches are found again only when shown.
    recount_.setSingleShot(true);
    recount_.setInterval(RECOUNT_DELAY_MS);
    connect(&recount_, &QTimer::timeout, this, [this] {
        if (isVisible())
            show_count();
    });
    connect(search_, &DocumentSearch::changed, &recount_, qOverload<>(&QTimer::start));
    connect(&editor_, &QPlainTextEdit::selectionChanged, &recount_, qOverload<>(&QTimer::start));
    editor_.installEventFilter(this);
}

void FindBar::open_find()
{
    open(false);
}

void FindBar::open_replace()
{
    open(true);
}

void FindBar::open(bool with_replace)
{
    const QString selected = editor_.textCursor().selectedText();
    // A selection within one line is what the user wants found; a longer one is not a query.
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator) &&
        !selected.contains(QChar::LineSeparator))
        find_field_->setText(selected);
    // A read-only text (a remote profile's download) is found in, never replaced in.
    replace_row_->setVisible(with_replace && !editor_.isReadOnly());
    show();
    overlay_->setGeometry(editor_.viewport()->geometry());
    overlay_->show();
    overlay_->raise();
    apply_query();
    show_count_soon();
    find_field_->setFocus(Qt::ShortcutFocusReason);
    find_field_->selectAll();
}

void FindBar::close_bar()
{
    if (!isVisible())
        return;
    hide();
    overlay_->hide();
    recount_.stop();
    editor_.setFocus(Qt::OtherFocusReason);
}

void FindBar::on_query_changed()
{
    apply_query();
    // Found as the user types, from where the selection starts, so a longer query stays in place.
    const int found = search_->next_from(editor_.textCursor().selectionStart());
    if (found >= 0)
        select_match(found);
    recount_.start();
}

void FindBar::apply_query()
{
    editor_.finish_loading();
    search_->set_query(find_field_->text(), case_box_->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive);
    overlay_->update();
}

void FindBar::find_next()
{
    if (!isVisible())
        open_find();
    apply_query();
    const QTextCursor cursor = editor_.textCursor();
    // From the end of a selected match, else from the cursor, so a match under the cursor counts.
    const int from = match_selected() ? cursor.selectionEnd() : cursor.selectionStart();
    const int found = search_->next_from(from);
    if (found >= 0)
        select_match(found);
    show_count_soon();
}

void FindBar::find_previous()
{
    if (!isVisible())
        open_find();
    apply_query();
    const int found = search_->previous_before(editor_.textCursor().selectionStart());
    if (found >= 0)
        select_match(found);
    show_count_soon();
}

void FindBar::replace_current()
{
    if (editor_.isReadOnly())
        return;
    apply_query();
    if (search_->needle().isEmpty())
        return;
    if (!match_selected()) {
        find_next();
        return;
    }
    const int locked = editor_.locked_from();
    if (locked >= 0 && editor_.textCursor().selectionEnd() > locked &&
        editor_.textCursor().selectionStart() < editor_.locked_to()) {
        find_next();
        return;
    }
    QTextCursor cursor = editor_.textCursor();
    cursor.insertText(replace_field_->text());
    editor_.setTextCursor(cursor);
    find_next();
}

void FindBar::replace_all()
{
    if (editor_.isReadOnly())
        return;
    apply_query();
    const int length = search_->length();
    // Lines the view shows but does not save (see HostsEditor::locked_from) are left as they are.
    const int locked = editor_.locked_from();
    const int locked_to = editor_.locked_to();
    std::vector<int> matches = search_->matches();  // a copy: the edit makes the list stale
    if (locked >= 0)
        std::erase_if(matches, [=](int match) { return match + length > locked && match < locked_to; });
    if (matches.empty())
        return;
    const QString replacement = replace_field_->text();
    // As numbers: a cursor kept would be moved by the edit.
    const int anchor = editor_.textCursor().anchor();
    const int position = editor_.textCursor().position();
    const int vertical = editor_.verticalScrollBar()->value();
    const int horizontal = editor_.horizontalScrollBar()->value();

    // A few large edits rather than one per match: each run of matches is replaced by its new text in
    // one insertion, so the document, its layout and the line checks hear of a few changes, not of
    // 200,000; all of them in one edit block, which one undo takes back.
    QTextCursor cursor(editor_.document());
    cursor.beginEditBlock();
    // From the last run back, so the positions of those still to come do not move.
    for (std::size_t end = matches.size(); end > 0;) {
        std::size_t begin = end - 1;
        while (begin > 0 && matches[end - 1] - matches[begin - 1] < REPLACE_RUN_CHARS &&
               !(locked >= 0 && matches[begin - 1] < locked && matches[end - 1] >= locked_to))
            --begin;
        replace_run(cursor, std::span(matches).subspan(begin, end - begin), length, replacement);
        end = begin;
    }
    cursor.endEditBlock();

    // Where the cursor would be had each match been replaced on its own: after a replacement it stood
    // in, else moved along with the text before it.
    QTextCursor after(editor_.document());
    after.setPosition(position_after_replacing(matches, length, replacement.size(), anchor));
    after.setPosition(position_after_replacing(matches, length, replacement.size(), position), QTextCursor::KeepAnchor);
    editor_.setTextCursor(after);
    editor_.verticalScrollBar()->setValue(vertical);
    editor_.horizontalScrollBar()->setValue(horizontal);

    replaced_revision_ = editor_.document()->revision();
    recount_.stop();  // what was done says more than "No results"
    count_->setText(QStringLiteral("Replaced %1").arg(grouped_number(qsizetype(matches.size()))));
}

void FindBar::select_match(int start)
{
    QTextCursor cursor(editor_.document());
    cursor.setPosition(start);
    cursor.setPosition(start + search_->length(), QTextCursor::KeepAnchor);
    editor_.setTextCursor(cursor);
    editor_.ensureCursorVisible();
}

bool FindBar::match_selected() const
{
    const QTextCursor cursor = editor_.textCursor();
    return !search_->needle().isEmpty() && cursor.selectionEnd() - cursor.selectionStart() == search_->length() &&
           cursor.selectedText().compare(search_->needle(), search_->sensitivity()) == 0;
}

void FindBar::show_count_soon()
{
    // Counting needs a pass over the whole text; a list already made costs nothing.
    if (search_->counted())
        show_count();
    else
        recount_.start();
}

int FindBar::match_count() const
{
    return int(search_->matches().size());
}

QString FindBar::count_text() const
{
    return count_->text();
}

void FindBar::show_count()
{
    const bool empty_query = search_->needle().isEmpty();
    const std::size_t total = empty_query ? 0 : search_->matches().size();
    const bool found = empty_query || total > 0;
    if (find_field_->property("found").toBool() != found) {
        find_field_->setProperty("found", found);
        // Property selectors are evaluated at polish time only.
        find_field_->style()->unpolish(find_field_);
        find_field_->style()->polish(find_field_);
    }
    previous_button_->setEnabled(total > 0);
    next_button_->setEnabled(total > 0);
    replace_button_->setEnabled(total > 0);
    replace_all_button_->setEnabled(total > 0);
    if (empty_query) {
        count_->clear();
        return;
    }
    if (total == 0) {
        count_->setText(QStringLiteral("No results"));
        return;
    }
    const int selected = match_selected() ? search_->index_at(editor_.textCursor().selectionStart()) : -1;
    if (selected >= 0)
        count_->setText(QStringLiteral("%1 of %2").arg(grouped_number(selected + 1), grouped_number(qsizetype(total))));
    else
        count_->setText(total == 1 ? QStringLiteral("1 match")
                                   : QStringLiteral("%1 matches").arg(grouped_number(qsizetype(total))));
}

bool FindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && isVisible()) {
        close_bar();
        return true;
    }
    // The focus stays in the bar after Replace All, where Undo would otherwise take back the typed word
    // and leave every replacement in place.
    const bool in_fields = watched == find_field_ || watched == replace_field_;
    if (in_fields && key->matches(QKeySequence::Undo) && replaced_revision_ >= 0 &&
        replaced_revision_ == editor_.document()->revision()) {
        replaced_revision_ = -1;
        editor_.undo();
        return true;
    }
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && watched == find_field_) {
        if (key->modifiers() & Qt::ShiftModifier)
            find_previous();
        else
            find_next();
        return true;
    }
    if (enter && watched == replace_field_) {
        replace_current();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace corvane::ui
