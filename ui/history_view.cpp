// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/history_view.h"

#include "ui/accessible_widgets.h"

#include "commands/history_diff_text.h"
#include "commands/qt_text.h"
#include "core/history/history_version_file.h"
#include "core/platform/stored_file.h"
#include "ui/app.h"
#include "ui/line_group_layout.h"
#include "ui/theme.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QSyntaxHighlighter>
#include <QTabWidget>
#include <QTextDocument>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>

namespace corvane::ui {

namespace {

// Lists the kept versions of the hosts file and shows the selected one as a diff against the
// current file and as full text. A selection becomes a request holding its own copies; the current
// file is read on the window's thread, then a worker thread makes the diff and lays out the text.
// Results come back through queued calls and are dropped if another version is selected by then.
// All readings share one workspace, so one runs at a time and the newest later request waits for
// it to end.
constexpr int ENTRY_INDEX_ROLE = Qt::UserRole;

// Colours the diff's rows by their first character.
class DiffHighlighter final : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    // Each row is coloured whole and on its own, with no state carried from the row before. Rows
    // that are empty or start with another character keep the view's text colour.
    void highlightBlock(const QString& text) override
    {
        if (text.isEmpty())
            return;
        const char* colour = nullptr;
        switch (text.front().unicode()) {
        case '+':
            colour = "#73C991";
            break;
        case '-':
            colour = "#F48771";
            break;
        case '~':
        case 0x2192:  // →
            colour = "#E2C08D";
            break;
        case '@':
        case 0x2550:  // ═
            colour = "#569CD6";
            break;
        default:
            return;
        }
        setFormat(0, int(text.size()), QColor(QLatin1String(colour)));
    }
};

// Items no wider than the list: a long cause is elided (the tooltip and the accessible name hold it
// whole) instead of widening the list past its view.
class FittingDelegate final : public QStyledItemDelegate {
public:
    explicit FittingDelegate(QListWidget* list) : QStyledItemDelegate(list), list_(list) {}

    // A hint of 900 pixels in a viewport of 300 becomes 300, while the height stays as the style
    // wants it. The list lays its items out again when resized, so the limit follows the splitter.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setWidth(std::min(size.width(), list_->viewport()->width()));
        return size;
    }

private:
    QListWidget* list_;
};

// The seconds since the epoch are shown in the computer's local time.
QString time_text(std::int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The original has no version number in its title; it goes by its fixed cause instead.
QString entry_title(const history::HistoryEntry& entry)
{
    if (entry.original)
        return to_qstring(history::ORIGINAL_CAUSE);
    return QStringLiteral("Version %1").arg(entry.number);
}

// The C locale keeps the form the same on every system, and SI units count in thousands: 1500
// bytes give "1.5 kB".
QString size_text(std::uint64_t bytes)
{
    return QLocale::c().formattedDataSize(qint64(bytes), 1, QLocale::DataSizeSIFormat);
}

QString style_sheet()
{
    // One call fills %1 to %9 in the order of its arguments, and a number used in several rules
    // gets the same colour in each. A colour put in between shifts the ones after it.
    return QStringLiteral(R"(
QDialog#history_dialog, QSplitter#history_split, QSplitter#history_split::handle { background-color: %1; }
QListWidget#history_list { background-color: %2; color: %3; border: none; }
QListWidget#history_list::item { padding: 6px 8px; border: none; }
QListWidget#history_list::item:selected { background-color: %4; color: %5; padding: 6px 8px; border: none; }
QListWidget#history_list::item:hover:!selected { background-color: %6; padding: 6px 8px; border: none; }
QLabel#history_summary { background-color: %7; color: %8; padding: 8px 12px; }
QLabel#history_legend { background-color: %1; color: %8; padding: 6px 12px; }
QPlainTextEdit#history_diff, QPlainTextEdit#history_text { background-color: %1; color: %9; border: none; }
QTabWidget#history_tabs::pane { border: none; }
QWidget#history_buttons { background-color: %2; }
)")
        .arg(theme::PANE_BACKGROUND, theme::SIDEBAR_BACKGROUND, theme::ITEM_TEXT, theme::SELECTED_BACKGROUND,
             theme::SELECTED_TEXT, theme::HOVER_BACKGROUND, theme::HEADER_BACKGROUND, theme::HEADER_TEXT,
             theme::EDITOR_TEXT);
}

QPlainTextEdit* read_only_text(const char* name, QWidget* parent)
{
    auto* text = new QPlainTextEdit(parent);
    text->setObjectName(QLatin1String(name));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(theme::editor_font(12));
    return text;
}

}  // namespace

// Builds the widgets but lists nothing; the rows come with reload. The list is connected to
// show_selected before the label, the views and the restore button exist, so no row may be made
// current until all of them are set.
HistoryView::HistoryView(App& app, QWidget* parent)
    : QDialog(parent), app_(app), workspace_(std::make_unique<VersionWorkspace>())
{
    setObjectName(QStringLiteral("history_dialog"));
    setWindowTitle(QStringLiteral("History of /etc/hosts"));
    setModal(false);
    resize(900, 560);
    setStyleSheet(style_sheet());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("history_split"));
    split->setHandleWidth(2);
    split->setChildrenCollapsible(false);
    layout->addWidget(split, 1);

    list_ = new QListWidget(split);
    list_->setObjectName(QStringLiteral("history_list"));
    list_->setFont(theme::label_font(12));
    list_->setMinimumWidth(300);
    list_->setAccessibleName(QStringLiteral("Kept versions"));
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setTextElideMode(Qt::ElideRight);
    list_->setResizeMode(QListView::Adjust);
    list_->setItemDelegate(new FittingDelegate(list_));
    connect(list_, &QListWidget::currentRowChanged, this, &HistoryView::show_selected);
    split->addWidget(list_);

    auto* right = new QWidget(split);
    auto* right_layout = new QVBoxLayout(right);
    right_layout->setContentsMargins(0, 0, 0, 0);
    right_layout->setSpacing(0);
    summary_ = new QLabel(right);
    summary_->setObjectName(QStringLiteral("history_summary"));
    summary_->setWordWrap(true);
    summary_->setFont(theme::label_font(12));
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    right_layout->addWidget(summary_);
    tabs_ = new QTabWidget(right);
    tabs_->setObjectName(QStringLiteral("history_tabs"));
    tabs_->setAccessibleName(QStringLiteral("Changes and text of the selected version"));
    // The legend above the diff wraps: as the diff's first line it was cut at the view's edge.
    auto* changes = new QWidget(tabs_);
    auto* changes_layout = new QVBoxLayout(changes);
    changes_layout->setContentsMargins(0, 0, 0, 0);
    changes_layout->setSpacing(0);
    legend_ = new QLabel(changes);
    legend_->setObjectName(QStringLiteral("history_legend"));
    legend_->setWordWrap(true);
    legend_->setFont(theme::label_font(11));
    legend_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    changes_layout->addWidget(legend_);
    legend_->hide();
    diff_ = read_only_text("history_diff", changes);
    // The document owns the highlighter, so no pointer is kept. Giving the diff view another
    // document would lose the colours.
    new DiffHighlighter(diff_->document());
    diff_->setAccessibleName(QStringLiteral("Changes against the version before"));
    changes_layout->addWidget(diff_, 1);
    text_ = read_only_text("history_text", tabs_);
    // A kept text comes with its lines joined into blocks (see load_version); this layout shows them.
    auto* text_document = new QTextDocument(text_);
    // The layout has to be in place before the view gets the document, as QPlainTextEdit accepts
    // only documents with a layout of its own plain text kind.
    text_document->setDocumentLayout(new LineGroupLayout(text_document));
    text_->setDocument(text_document);
    text_->setFont(theme::editor_font(12));
    text_->setAccessibleName(QStringLiteral("Text of the selected version"));
    tabs_->addTab(changes, QStringLiteral("Changes"));
    tabs_->addTab(text_, QStringLiteral("Text"));
    right_layout->addWidget(tabs_, 1);
    split->addWidget(right);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    name_scroll_bars(*this);

    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("history_buttons"));
    buttons->setAttribute(Qt::WA_StyledBackground);
    auto* button_layout = new QHBoxLayout(buttons);
    button_layout->setContentsMargins(12, 8, 12, 8);
    button_layout->addStretch(1);
    restore_ = new QPushButton(QStringLiteral("Restore This Version"), buttons);
    restore_->setObjectName(QStringLiteral("history_restore_button"));
    restore_->setEnabled(false);
    connect(restore_, &QPushButton::clicked, this, &HistoryView::restore_selected);
    button_layout->addWidget(restore_);
    auto* close = new QPushButton(QStringLiteral("Close"), buttons);
    close->setObjectName(QStringLiteral("history_close_button"));
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    button_layout->addWidget(close);
    layout->addWidget(buttons);

    // A hidden view skips the reload, so its rows stay as they were until reload is called again.
    connect(&app_.history(), &HistoryKeeper::recorded, this, [this] {
        if (isVisible())
            reload();
    });
}

// Rebuilds the rows from the store and keeps the selected version selected where it is still
// there. The selection is remembered by number and flag, because the entry it points to goes away
// with the clearing of the entries.
void HistoryView::reload()
{
    const history::HistoryEntry* before = selected_entry();
    const bool had_selection = before != nullptr;
    const std::uint64_t kept_number = had_selection ? before->number : 0;
    const bool kept_original = had_selection && before->original;

    entries_.clear();
    const Status listed = app_.history().store().list(entries_);  // never throws
    // Emptying and refilling the list would otherwise call show_selected in between, while rows
    // and entries do not match yet. It is called once by hand at the end, which also covers a
    // selection whose row did not change.
    const QSignalBlocker blocker(list_);
    list_->clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const history::HistoryEntry& entry = entries_[i];
        const QString cause = entry.original ? QStringLiteral("The file as Corvane found it") : to_qstring(entry.cause);
        const QString title = QStringLiteral("%1 · %2").arg(entry_title(entry), time_text(entry.time));
        // Built with the list as its parent, the item adds itself as the last row and belongs to
        // the list.
        auto* item = new QListWidgetItem(title + QLatin1Char('\n') + cause, list_);
        item->setToolTip(item->text());
        // Screen readers get the title and the cause as one line, without the line break of the
        // shown text.
        item->setData(Qt::AccessibleTextRole, title + QStringLiteral(" · ") + cause);
        item->setData(ENTRY_INDEX_ROLE, int(i));
    }
    if (!listed) {
        summary_->setText(QStringLiteral("The history cannot be read: ") + to_qstring(listed.error()));
    } else if (entries_.empty()) {
        summary_->setText(QStringLiteral("No version of /etc/hosts is kept yet. Each text Corvane writes is kept "
                                         "here, and the file as Corvane found it before its first write."));
    }
    if (entries_.empty()) {
        // A reading under way is left to end by itself; with nothing selected, its results are
        // dropped when they arrive.
        waiting_.reset();
        show_legend(QString());
        diff_->clear();
        text_->clear();
        restore_->setEnabled(false);
        return;
    }
    // Without an earlier selection, or when that version is no longer listed, the first row is
    // taken.
    if (!had_selection || !select_version(kept_number, kept_original))
        list_->setCurrentRow(0);
    show_selected();
}

// The original is found by its flag alone, whatever its number. Any other version needs both to
// match, so asking for version 7 cannot land on the original. Returns false, with the selection
// untouched, when there is no such entry.
bool HistoryView::select_version(std::uint64_t number, bool original)
{
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].original == original && (original || entries_[i].number == number)) {
            list_->setCurrentRow(int(i));
            return true;
        }
    }
    return false;
}

// The pointer leads into the entries and holds only until the next reload, so whatever outlives
// the call copies the entry. The range check also covers the moment in a reload when the entries
// are gone but the old rows are still there.
const history::HistoryEntry* HistoryView::selected_entry() const
{
    const QListWidgetItem* item = list_ != nullptr ? list_->currentItem() : nullptr;
    if (item == nullptr)
        return nullptr;
    const int index = item->data(ENTRY_INDEX_ROLE).toInt();
    return index >= 0 && std::size_t(index) < entries_.size() ? &entries_[std::size_t(index)] : nullptr;
}

// The thread works on the workspace through a plain pointer, so it must have ended before the
// members go. The flag lets it skip laying out the text, but a diff already begun is waited for.
// Calls it has queued for this view are discarded with the view.
HistoryView::~HistoryView()
{
    // The reading touches only its own copies and posts to this view; it is let finish first.
    waiting_.reset();
    if (loader_ != nullptr) {
        superseded_->store(true);
        loader_->wait();
    }
}

// Empties both views before the reading starts, so the last version's text never stands under the
// new title. Without a selection only the restore button changes.
void HistoryView::show_selected()
{
    const history::HistoryEntry* entry = selected_entry();
    restore_->setEnabled(entry != nullptr);
    if (entry == nullptr)
        return;
    summary_->setText(
        QStringLiteral("%1 · %2 · %3 · %4\nReading the kept text…")
            .arg(entry_title(*entry), time_text(entry->time), to_qstring(entry->cause), size_text(entry->size)));
    show_legend(QString());
    diff_->clear();
    text_->clear();
    text_->setPlaceholderText(QString());

    // The request carries copies of the folder and the entry, so a reload during the reading
    // cannot pull them away from the thread.
    VersionRequest request;
    request.history_folder = app_.history().store().folder();
    request.entry = *entry;
    request.title = entry_title(*entry);
    start_loading(std::move(request));
}

// Runs on the window's thread. With versions A, B and C selected quickly, A is being read, B
// waits, and C takes B's place; when A ends, C is read and B never is.
void HistoryView::start_loading(VersionRequest request)
{
    if (loader_ != nullptr) {
        // The reading under way is of no more use past its diff; this one comes next.
        superseded_->store(true);
        waiting_ = std::move(request);
        return;
    }
    // The file as it is now, into the workspace no reading uses now; the window's own composition
    // stands in when the file cannot be read.
    request.current_name = QStringLiteral("the current file");
    // The current text may be large: a failure of any kind is shown, never let through.
    try {
        if (!read_stored_file(app_.config().hosts_path, workspace_->current, history::MAX_TEXT_BYTES)) {
            workspace_->current = app_.state().compose();
            request.current_name = QStringLiteral("what Corvane would write now");
        }
    } catch (const std::exception& error) {
        // Drops whatever part of the current text had arrived. No thread was made, so the next
        // selection can start a reading right away.
        workspace_->current = std::string();
        if (shows(request))
            show_failure(request.entry, dynamic_cast<const std::bad_alloc*>(&error) != nullptr
                                            ? QStringLiteral("not enough memory to show it")
                                            : QString::fromLocal8Bit(error.what()));
        return;
    }
    // The request, the diff and the flag are shared by the thread, the queued call and the
    // finished handler; whichever lets go last frees them. The flag is new for each reading, so
    // marking one as superseded never touches the next.
    auto asked = std::make_shared<const VersionRequest>(std::move(request));
    auto diff = std::make_shared<LoadedDiff>();
    auto superseded = std::make_shared<std::atomic<bool>>(false);
    superseded_ = superseded;
    // The diff is shown as soon as it is made; the text, a copy of the whole version laid out for its
    // view, comes after it.
    loader_ = QThread::create([this, work = workspace_.get(), asked, diff, superseded] {
        *diff = load_diff(*asked, *work);  // not changed after this
        // Queued, so the widgets are touched on the window's thread only. The diff is complete
        // before it is posted and not written again, so it needs no lock.
        QMetaObject::invokeMethod(
            this, [this, asked, diff] { show_diff(*asked, *diff); }, Qt::QueuedConnection);
        // A reading that failed or was superseded skips the text, which nobody would see.
        if (diff->failure.isEmpty() && !superseded->load())
            lay_out_text(*work);
    });
    loader_->setParent(this);
    loader_->setObjectName(QStringLiteral("history_loader"));
    // Runs on the window's thread once the worker is done with the workspace. It is queued after
    // the call that shows the diff, so the diff comes first.
    connect(loader_, &QThread::finished, this, [this, asked, diff, superseded] {
        loader_->deleteLater();
        // Cleared before the next reading starts, or start_loading would take this one as still
        // running and put the request back to wait.
        loader_ = nullptr;
        if (waiting_) {
            VersionRequest next = std::move(*waiting_);
            waiting_.reset();
            start_loading(std::move(next));
            return;
        }
        // A superseded reading with nothing waiting is possible too: the list was emptied in the
        // meantime. Its text may never have been laid out.
        if (!superseded->load() && diff->failure.isEmpty())
            show_text(*asked);
        // The view was hidden during the reading, when hideEvent could not free the workspace, so
        // it is freed now.
        if (!isVisible())
            let_go_of_texts();
    });
    loader_->start();
}

// Kept texts can be large, so a hidden view gives them up. While a thread still uses the workspace
// this is left to the finished handler.
void HistoryView::hideEvent(QHideEvent* event)
{
    if (loader_ == nullptr)
        let_go_of_texts();
    QDialog::hideEvent(event);
}

void HistoryView::show_legend(const QString& text)
{
    legend_->setText(text);
    legend_->setVisible(!text.isEmpty());
}

// To be called only while no reading runs, since the thread holds a plain pointer to the workspace
// replaced here. The rows and the selection stay, but both views remain empty until a version is
// loaded again.
void HistoryView::let_go_of_texts()
{
    workspace_ = std::make_unique<VersionWorkspace>();
    diff_->clear();
    text_->clear();
}

// Compares number and flag rather than row or address, as a reload gives the same version a new
// entry and perhaps another row.
bool HistoryView::shows(const VersionRequest& request) const
{
    const history::HistoryEntry* entry = selected_entry();
    return entry != nullptr && entry->number == request.entry.number && entry->original == request.entry.original;
}

// The restore button goes off for a version that cannot be read; show_selected turns it on again
// with the next selection.
void HistoryView::show_failure(const history::HistoryEntry& entry, const QString& reason)
{
    summary_->setText(QStringLiteral("%1 cannot be read: %2").arg(entry_title(entry), reason));
    show_legend(QString());
    diff_->clear();
    text_->clear();
    restore_->setEnabled(false);
}

// The thread may still be laying out the text at this point, so this uses only the request and the
// diff handed to it and keeps away from the workspace.
void HistoryView::show_diff(const VersionRequest& request, const LoadedDiff& loaded)
{
    // The list was emptied, or another version chosen meanwhile.
    if (!shows(request))
        return;
    const history::HistoryEntry& entry = request.entry;
    if (!loaded.failure.isEmpty()) {
        show_failure(entry, loaded.failure);
        return;
    }
    summary_->setText(QStringLiteral("%1 · %2 · %3 · %4\nAgainst %5 — your own lines: %6; managed block: %7")
                          .arg(request.title, time_text(entry.time), to_qstring(entry.cause), size_text(entry.size),
                               request.current_name, loaded.own_counts, loaded.block_counts));
    show_legend(diff_legend(request.title, request.current_name));
    diff_->setPlainText(loaded.diff);
}

// Called after the thread has ended, which is what makes reading the workspace here possible.
void HistoryView::show_text(const VersionRequest& request)
{
    if (!shows(request))
        return;
    const QString& text = workspace_->text;
    // No text for a version of more than 0 bytes means it could not be laid out, and the view says
    // so. A version of 0 bytes is really empty and is shown as such.
    if (text.isEmpty() && request.entry.size != 0) {
        text_->setPlaceholderText(QStringLiteral("This text is too large to show here."));
        return;
    }
    // Set before the text goes in, so that the new blocks are laid out with the number of lines
    // that belongs to them.
    if (auto* layout = qobject_cast<LineGroupLayout*>(text_->document()->documentLayout()))
        layout->set_lines_joined(workspace_->lines_joined);
    try {
        text_->setPlainText(text);
    } catch (const std::bad_alloc&) {
        // Running out of memory may leave part of the text in the view; it is emptied so that a
        // cut version is not taken for the whole one.
        text_->clear();
        text_->setPlaceholderText(QStringLiteral("This text is too large to show here."));
    }
}

// Passes the chosen version to the application and changes nothing in the view itself. If a new
// version is recorded, the list takes it in through the recorded signal.
void HistoryView::restore_selected()
{
    const history::HistoryEntry* entry = selected_entry();
    if (entry == nullptr)
        return;
    const history::HistoryEntry chosen = *entry;  // the list may be reloaded while the question is open
    app_.restore_version(chosen);
}

}  // namespace corvane::ui
