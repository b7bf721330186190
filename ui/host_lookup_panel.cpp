// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/host_lookup_panel.h"

#include "ui/accessible_widgets.h"

#include "commands/qt_text.h"
#include "core/base/constants.h"
#include "ui/theme.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane::ui {

namespace {

// Finds which line of the hosts text decides a host name, and shows it as one sentence above a
// list of the lines naming that host. A look-up starts from the button, from Return or Enter in
// the field, or from opening the panel with a name; it calls the function given at construction
// and rebuilds the sentence and the rows from what comes back. Each row carries its profile and
// line number as item data, since the looked-up lines are gone by the time a row is clicked and a
// jump is requested. Closing only hides the panel, so the field and the last results stay. Picking
// a host name out of a line of text at a column is a separate function that uses none of the
// panel's state.
constexpr int PROFILE_ID_ROLE = Qt::UserRole;
// Kept beside the id because a row without a profile stores an empty string there; this flag is
// what tells the two apart on the way back.
constexpr int HAS_PROFILE_ROLE = Qt::UserRole + 1;
constexpr int LINE_ROLE = Qt::UserRole + 2;
constexpr int RESULT_LINES_SHOWN = 6;

QString family_text(AddressFamily family)
{
    return family == AddressFamily::ipv6 ? QStringLiteral("IPv6") : QStringLiteral("IPv4");
}

// A disabled profile is tested first and hides the role: such a line reads the same whatever its
// role says.
QString standing(const ProfileHostLine& line)
{
    if (line.in_disabled_profile)
        return QStringLiteral("in a disabled profile");
    switch (line.found.role) {
    case HostLineRole::answers:
        return QStringLiteral("answers (%1)").arg(family_text(line.found.family));
    case HostLineRole::shadowed:
        return QStringLiteral("shadowed by an earlier line (%1)").arg(family_text(line.found.family));
    case HostLineRole::switched_off:
        return QStringLiteral("switched off by [%1]").arg(to_qstring(line.found.disabled_by));
    case HostLineRole::bad_address:
        return QStringLiteral("skipped: no IPv4 or IPv6 address");
    }
    // The switch has no default, so a compiler that checks enum switches can point out a role
    // added later; a value outside the four gives an empty cell.
    return QString();
}

QString source(const ProfileHostLine& line)
{
    const QString place = line.profile_id ? QStringLiteral("📄 %1").arg(to_qstring(line.profile_name))
                                          : QStringLiteral("🖥️ Local Hosts");
    return QStringLiteral("%1, line %2").arg(place).arg(line.source_line);
}

}  // namespace

QString host_name_at(const QString& line, int column)
{
    QString text = line;
    qsizetype offset = 0;
    // Behind a disable marker stands a line that the marker's profile switched off.
    const QString marker = to_qstring(DISABLE_MARKER_PREFIX);
    // A view into text, so the distance between the two data pointers is the index of the first
    // character that is not a space. It must not be used once text is reassigned below. A blank
    // line gives -1.
    const QStringView trimmed = QStringView(text).trimmed();
    const qsizetype start = trimmed.isEmpty() ? -1 : qsizetype(trimmed.data() - text.constData());
    if (start >= 0 && QStringView(text).mid(start).startsWith(marker)) {
        // The search starts behind the prefix, and the first "] " ends the marker; without one the
        // line is taken as it stands. Found at 20, it makes offset 22, and column 25 becomes 3 in
        // the shortened text.
        const qsizetype close = text.indexOf(QStringLiteral("] "), start + marker.size());
        if (close >= 0) {
            offset = close + 2;
            text = text.mid(offset);
        }
    }
    // Negative when the column lies within the marker; the range check below then turns it away.
    qsizetype at = column - offset;
    // Searched only after the marker is cut off, so a # inside the marker cannot end the fields.
    const qsizetype comment = text.indexOf(QLatin1Char('#'));
    const qsizetype end_of_fields = comment < 0 ? text.size() : comment;
    // A click on a name's right half puts the column just after it.
    if (at > 0 && at <= end_of_fields && (at == end_of_fields || text[at].isSpace()) && !text[at - 1].isSpace())
        --at;
    if (at < 0 || at >= end_of_fields || text[at].isSpace())
        return QString();
    // Widens from the column to the whitespace on either side. The right end also stops at the
    // comment, so "api.test#note" gives "api.test".
    qsizetype first = at;
    while (first > 0 && !text[first - 1].isSpace())
        --first;
    qsizetype last = at;
    while (last < end_of_fields && !text[last].isSpace())
        ++last;
    // The first field is the address.
    if (QStringView(text).first(first).trimmed().isEmpty())
        return QString();
    return text.mid(first, last - first);
}

HostLookupPanel::HostLookupPanel(Lookup lookup, QWidget* parent)
    : QFrame(parent),
      lookup_(std::move(lookup)),
      field_(new QLineEdit(this)),
      answer_(new QLabel(this)),
      results_(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("host_lookup_panel"));

    field_->setObjectName(QStringLiteral("lookup_field"));
    field_->setPlaceholderText(QStringLiteral("Host name, e.g. api.example.test"));
    field_->setClearButtonEnabled(true);
    field_->installEventFilter(this);
    field_->setAccessibleName(QStringLiteral("Host name to look up"));
    name_clear_button(*field_);
    auto* title = new QLabel(QStringLiteral("Which line answers for"), this);
    title->setBuddy(field_);
    auto* go = new QPushButton(QStringLiteral("Look Up"), this);
    go->setObjectName(QStringLiteral("lookup_button"));
    // Clicking a button without focus leaves the cursor in the field; Return and Escape do the
    // same work from the keyboard.
    go->setFocusPolicy(Qt::NoFocus);
    auto* close = new QPushButton(QStringLiteral("✕"), this);
    close->setObjectName(QStringLiteral("lookup_close"));
    close->setToolTip(QStringLiteral("Close (Esc)"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setFocusPolicy(Qt::NoFocus);
    close->setFixedWidth(close->fontMetrics().horizontalAdvance(close->text()) + 20);
    // What the user asked for comes first and stands out; the lines behind it follow, smaller.
    answer_->setObjectName(QStringLiteral("lookup_answer"));
    answer_->setFont(theme::label_font(14, true));
    answer_->setWordWrap(true);
    answer_->hide();
    results_->setObjectName(QStringLiteral("lookup_results"));
    results_->setAccessibleName(QStringLiteral("Every line naming the host, in the order of the hosts text"));
    results_->setColumnCount(3);
    results_->setHeaderLabels({QStringLiteral("Standing"), QStringLiteral("Where"), QStringLiteral("Line")});
    results_->setRootIsDecorated(false);
    results_->setUniformRowHeights(true);
    results_->setAllColumnsShowFocus(true);
    results_->setTextElideMode(Qt::ElideMiddle);
    // Nothing can be scrolled sideways, so fit_columns has to keep the first two columns narrow
    // enough for the third.
    results_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    results_->header()->setStretchLastSection(true);
    results_->header()->setSectionsMovable(false);
    results_->setFont(theme::label_font(12));
    // One row more than shown, for the header. With a font 15 pixels high this is 15 * 7 + 16 =
    // 121. It has to follow setFont, whose metrics it reads; further rows are scrolled to.
    results_->setMaximumHeight(results_->fontMetrics().height() * (RESULT_LINES_SHOWN + 1) + 16);
    // Two filters, because key presses arrive at the tree while a change of the room for columns
    // arrives at its viewport.
    results_->installEventFilter(this);
    results_->viewport()->installEventFilter(this);
    results_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(title);
    row->addWidget(field_, 1);
    row->addWidget(go);
    row->addWidget(close);
    layout->addLayout(row);
    layout->addWidget(answer_);
    layout->addWidget(results_);

    // Last, once every part has its name: the rules are matched against the names when set.
    setStyleSheet(
        QStringLiteral(
            "QFrame#host_lookup_panel { background-color: %1; border-top: 1px solid %2; }"
            "QFrame#host_lookup_panel QLabel { color: %3; }"
            "QFrame#host_lookup_panel QLabel#lookup_answer { color: %5; border-left: 3px solid %6;"
            " padding: 2px 6px; }"
            "QFrame#host_lookup_panel QLineEdit { background-color: %4; color: %5; border: 1px solid #3C3C3C;"
            " padding: 2px 4px; selection-background-color: #264F78; }"
            "QFrame#host_lookup_panel QLineEdit:focus { border-color: %6; }"
            "QTreeWidget#lookup_results { background-color: %4; color: %5; border: none; }"
            "QTreeWidget#lookup_results::item:hover { background-color: %7; }"
            "QTreeWidget#lookup_results::item:selected { background-color: %8; color: white; }"
            "QTreeWidget#lookup_results QHeaderView::section { background-color: %1; color: %3; border: none;"
            " border-bottom: 1px solid %2; padding: 2px 6px; }"
            "QTreeWidget#lookup_results QScrollBar { background-color: %4; border: none; width: 10px; height: 10px; }"
            "QTreeWidget#lookup_results QScrollBar::handle { background-color: %9; min-width: 24px; min-height: 24px; }"
            "QTreeWidget#lookup_results QScrollBar::add-line, QTreeWidget#lookup_results QScrollBar::sub-line"
            " { width: 0px; height: 0px; border: none; background: none; }"
            "QTreeWidget#lookup_results QScrollBar::add-page, QTreeWidget#lookup_results QScrollBar::sub-page"
            " { background: none; }")
            .arg(theme::SIDEBAR_BACKGROUND, theme::HEADER_BACKGROUND, theme::ITEM_TEXT, theme::PANE_BACKGROUND,
                 theme::EDITOR_TEXT, theme::FOCUS_MARK, theme::HOVER_BACKGROUND, theme::SELECTED_BACKGROUND,
                 theme::SCROLL_HANDLE));

    connect(go, &QPushButton::clicked, this, &HostLookupPanel::look_up);
    connect(close, &QPushButton::clicked, this, &HostLookupPanel::close_panel);
    connect(results_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { on_item_clicked(item); });
    connect(results_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { on_item_clicked(item); });
    // A widget hidden explicitly stays hidden when its parent is shown; open() brings it up.
    hide();
}

// With an empty name the earlier text and results stay as they were and no look-up runs. The text
// ends up selected either way, so typing replaces it.
void HostLookupPanel::open(const QString& hostname)
{
    show();
    if (!hostname.isEmpty()) {
        field_->setText(hostname);
        look_up();
    }
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
}

void HostLookupPanel::close_panel()
{
    hide();
}

void HostLookupPanel::look_up()
{
    // Cleared before the name is checked, so an empty name leaves no old rows behind.
    results_->clear();
    const QString name = field_->text().trimmed();
    if (name.isEmpty()) {
        answer_->clear();
        answer_->hide();
        results_->hide();
        return;
    }
    const std::vector<ProfileHostLine> lines = lookup_(name.toStdString());
    // Points into lines, which must stay unchanged until the loop below has compared addresses
    // with it. Null when no line answers, even if some name the host.
    const ProfileHostLine* answer = answering_line(lines);
    QString said;
    if (lines.empty())
        said = QStringLiteral("No line names %1.").arg(name);
    else if (answer == nullptr)
        said = QStringLiteral("No line answers for %1; the lines naming it:").arg(name);
    else
        said = QStringLiteral("%1 is answered by %2: %3")
                   .arg(name, source(*answer), to_qstring(answer->found.line).trimmed());
    answer_->setText(said);
    // Read out whole by a screen reader, the first thing of the panel's results.
    answer_->setAccessibleName(said);
    answer_->show();
    for (const ProfileHostLine& line : lines) {
        // Giving the tree as parent appends the row, so the rows keep the order of lines.
        auto* item = new QTreeWidgetItem(
            results_, QStringList{standing(line), source(line), to_qstring(line.found.line).trimmed()});
        item->setData(0, HAS_PROFILE_ROLE, line.profile_id.has_value());
        item->setData(0, PROFILE_ID_ROLE, line.profile_id ? to_qstring(*line.profile_id) : QString());
        item->setData(0, LINE_ROLE, qulonglong(line.source_line));
        item->setFont(LINE_COLUMN, theme::editor_font(12));
        for (int column = 0; column < results_->columnCount(); ++column)
            item->setToolTip(column, QStringLiteral("%1\nGo to this line").arg(item->text(column)));
        // Compared by address, not by text, so of two identical lines only the answering one turns
        // bold. Each cell's own font is the starting point, which keeps the editor font set just
        // above.
        if (&line == answer) {
            for (int column = 0; column < results_->columnCount(); ++column) {
                QFont bold = item->font(column);
                bold.setBold(true);
                item->setFont(column, bold);
            }
        }
    }
    results_->setVisible(!lines.empty());
    // Runs after the rows are filled and the bold is set, as both change the widths measured.
    fit_columns();
}

// Sizes the first two columns to their widest text, each up to a third of the viewport; the last
// stretches over the rest. At 600 pixels, a text 150 wide gets 166, while one 230 wide would need
// 246 and is held to 200, its middle elided.
void HostLookupPanel::fit_columns()
{
    const int third = results_->viewport()->width() / 3;
    for (const int column : {STANDING_COLUMN, PLACE_COLUMN}) {
        // Starting from the heading's own width keeps it readable over short cells.
        int wanted = results_->header()->sectionSizeHint(column);
        for (int row = 0; row < results_->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = results_->topLevelItem(row);
            wanted = std::max(wanted, QFontMetrics(item->font(column)).horizontalAdvance(item->text(column)));
        }
        // Room for the cell's margins.
        results_->header()->resizeSection(column, std::min(wanted + 16, third));
    }
}

void HostLookupPanel::on_item_clicked(QTreeWidgetItem* item)
{
    if (item == nullptr)
        return;
    // Stays empty for a line of Local Hosts, which is how the receiver tells it from a profile's
    // line.
    std::optional<std::string> profile_id;
    if (item->data(0, HAS_PROFILE_ROLE).toBool())
        profile_id = item->data(0, PROFILE_ID_ROLE).toString().toStdString();
    emit jump_requested(std::move(profile_id), std::size_t(item->data(0, LINE_ROLE).toULongLong()));
}

bool HostLookupPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Does not return: the viewport still has to handle its own resize. This also refits the
    // columns when a vertical scroll bar takes some of the width.
    if (watched == results_->viewport() && event->type() == QEvent::Resize)
        fit_columns();
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Works from the field and the list alike. With a modifier held, the key passes through.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            close_panel();
            return true;
        }
        // Taken only in the field; in the list these keys go on to the tree, which may activate
        // the current row.
        if (watched == field_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            look_up();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace corvane::ui
