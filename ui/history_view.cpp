// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/history_view.h"

#include "ui/accessible_widgets.h"

#include "commands/history_diff_text.h"
#include "commands/qt_text.h"
#include "core/history/history_version_file.h"
#include "core/history/hosts_comparison.h"
#include "core/platform/stored_file.h"
#include "ui/app.h"
#include "ui/theme.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSyntaxHighlighter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <new>

namespace corvane::ui {

namespace {

constexpr int ENTRY_INDEX_ROLE = Qt::UserRole;

// Colours the diff's rows by their first character.
class DiffHighlighter final : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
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

QString time_text(std::int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString entry_title(const history::HistoryEntry& entry)
{
    if (entry.original)
        return to_qstring(history::ORIGINAL_CAUSE);
    return QStringLiteral("Version %1").arg(entry.number);
}

QString size_text(std::uint64_t bytes)
{
    return QLocale::c().formattedDataSize(qint64(bytes), 1, QLocale::DataSizeSIFormat);
}

QString style_sheet()
{
    return QStringLiteral(R"(
QDialog#history_dialog, QSplitter#history_split, QSplitter#history_split::handle { background-color: %1; }
QListWidget#history_list { background-color: %2; color: %3; border: none; }
QListWidget#history_list::item { padding: 6px 8px; }
QListWidget#history_list::item:selected { background-color: %4; color: %5; }
QListWidget#history_list::item:hover:!selected { background-color: %6; }
QLabel#history_summary { background-color: %7; color: %8; padding: 8px 12px; }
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

HistoryView::HistoryView(App& app, QWidget* parent) : QDialog(parent), app_(app)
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
    diff_ = read_only_text("history_diff", tabs_);
    new DiffHighlighter(diff_->document());
    diff_->setAccessibleName(QStringLiteral("Changes against the version before"));
    text_ = read_only_text("history_text", tabs_);
    text_->setAccessibleName(QStringLiteral("Text of the selected version"));
    tabs_->addTab(diff_, QStringLiteral("Changes"));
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

    connect(&app_.history(), &HistoryKeeper::recorded, this, [this] {
        if (isVisible())
            reload();
    });
}

void HistoryView::reload()
{
    const history::HistoryEntry* before = selected_entry();
    const bool had_selection = before != nullptr;
    const std::uint64_t kept_number = had_selection ? before->number : 0;
    const bool kept_original = had_selection && before->original;

    entries_.clear();
    const Status listed = app_.history().store().list(entries_);  // never throws
    const QSignalBlocker blocker(list_);
    list_->clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const history::HistoryEntry& entry = entries_[i];
        const QString cause = entry.original ? QStringLiteral("The file as Corvane found it") : to_qstring(entry.cause);
        auto* item = new QListWidgetItem(
            QStringLiteral("%1 · %2\n%3").arg(entry_title(entry), time_text(entry.time), cause), list_);
        item->setData(ENTRY_INDEX_ROLE, int(i));
    }
    if (!listed) {
        summary_->setText(QStringLiteral("The history cannot be read: ") + to_qstring(listed.error()));
    } else if (entries_.empty()) {
        summary_->setText(QStringLiteral("No version of /etc/hosts is kept yet. Each text Corvane writes is kept "
                                         "here, and the file as Corvane found it before its first write."));
    }
    if (entries_.empty()) {
        diff_->clear();
        text_->clear();
        restore_->setEnabled(false);
        return;
    }
    if (!had_selection || !select_version(kept_number, kept_original))
        list_->setCurrentRow(0);
    show_selected();
}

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

const history::HistoryEntry* HistoryView::selected_entry() const
{
    const QListWidgetItem* item = list_ != nullptr ? list_->currentItem() : nullptr;
    if (item == nullptr)
        return nullptr;
    const int index = item->data(ENTRY_INDEX_ROLE).toInt();
    return index >= 0 && std::size_t(index) < entries_.size() ? &entries_[std::size_t(index)] : nullptr;
}

void HistoryView::show_selected()
{
    const history::HistoryEntry* entry = selected_entry();
    restore_->setEnabled(entry != nullptr);
    if (entry == nullptr)
        return;
    // The kept text and the diff may be large: a failure of any kind is shown here, never let through.
    try {
        show_entry(*entry);
    } catch (const std::bad_alloc&) {
        show_failure(*entry, QStringLiteral("not enough memory to show it"));
    } catch (const std::exception& error) {
        show_failure(*entry, QString::fromLocal8Bit(error.what()));
    }
}

void HistoryView::show_failure(const history::HistoryEntry& entry, const QString& reason)
{
    summary_->setText(QStringLiteral("%1 cannot be read: %2").arg(entry_title(entry), reason));
    diff_->clear();
    text_->clear();
    restore_->setEnabled(false);
}

void HistoryView::show_entry(const history::HistoryEntry& entry)
{
    std::string version;
    if (Status read = app_.history().store().read_text(entry.number, version); !read) {
        show_failure(entry, to_qstring(read.error()));
        return;
    }
    // The file as it is now; the window's own composition stands in when it cannot be read.
    std::string current;
    QString current_name = QStringLiteral("the current file");
    if (!read_stored_file(app_.config().hosts_path, current, history::MAX_TEXT_BYTES)) {
        current = app_.state().compose();
        current_name = QStringLiteral("what Corvane would write now");
    }
    const history::HostsComparison comparison = history::compare_hosts_texts(version, current);
    summary_->setText(QStringLiteral("%1 · %2 · %3 · %4\nAgainst %5 — your own lines: %6; managed block: %7")
                          .arg(entry_title(entry), time_text(entry.time), to_qstring(entry.cause),
                               size_text(entry.size), current_name, diff_counts(comparison.own_lines),
                               diff_counts(comparison.managed_block)));
    diff_->setPlainText(diff_text(comparison, entry_title(entry), current_name));
    text_->setPlainText(to_qstring(version));
}

void HistoryView::restore_selected()
{
    const history::HistoryEntry* entry = selected_entry();
    if (entry == nullptr)
        return;
    const history::HistoryEntry chosen = *entry;  // the list may be reloaded while the question is open
    app_.restore_version(chosen);
}

}  // namespace corvane::ui
