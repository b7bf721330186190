// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/remote_bar.h"

#include "commands/qt_text.h"
#include "ui/elided_label.h"
#include "ui/theme.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {

// The colours fill %1 to %4 in the order they are passed. The selectors rely on the object names
// set in the constructor, and the rule naming remote_result_label is the more specific one, so
// that label takes the last colour while the other labels take the third.
QString bar_style_sheet()
{
    using namespace theme;
    return QStringLiteral(R"(
QFrame#remote_bar { background-color: %1; border-bottom: 1px solid %2; }
QFrame#remote_bar QLabel { color: %3; }
QFrame#remote_bar QLabel#remote_result_label { color: %4; }
)")
        .arg(HOVER_BACKGROUND, SELECTED_BACKGROUND, HEADER_TEXT, ITEM_TEXT);
}

// How a download's own report words the lines the block-list rule dropped.
constexpr std::string_view DROP_CLAUSE = " with an address other than ";

// Worded to follow the address in source_text, hence the small first letter. A value outside the
// four intervals gives an empty string.
QString interval_text(RefreshInterval every)
{
    switch (every) {
    case RefreshInterval::Off:
        return QStringLiteral("refreshed only with the Refresh button");
    case RefreshInterval::Hourly:
        return QStringLiteral("refreshed hourly");
    case RefreshInterval::Daily:
        return QStringLiteral("refreshed daily");
    case RefreshInterval::Weekly:
        return QStringLiteral("refreshed weekly");
    }
    return {};
}

}  // namespace

// Collects up to four parts and joins them with a dot, so a part that does not apply leaves no
// stray separator. During a refresh the previous outcome stays visible after "Refreshing…".
QString result_text(const RemoteSource& source, bool refreshing)
{
    QStringList parts;
    if (refreshing)
        parts << QStringLiteral("Refreshing…");
    // Zero stands for no attempt so far. While the very first download runs, "Refreshing…" already
    // says enough, so "Not downloaded yet" is left out.
    if (source.last_attempt == 0) {
        if (!refreshing)
            parts << QStringLiteral("Not downloaded yet");
    } else {
        const QString result =
            source.last_result.empty() ? QStringLiteral("done") : with_grouped_counts(to_qstring(source.last_result));
        // Both values go in through one arg call, which substitutes in a single pass, so a percent
        // sign followed by digits inside the result is not taken for a placeholder.
        parts << QStringLiteral("Last refresh %1: %2").arg(refresh_time_text(source.last_attempt), result);
    }
    // The report of the download that dropped them already counts them; a later check that found the
    // list unchanged, or failed, does not.
    const bool reported =
        source.last_result.starts_with("Updated:") && source.last_result.find(DROP_CLAUSE) != std::string::npos;
    // With 12 dropped lines and a last result that starts with "Updated:" and contains the clause,
    // nothing is added; with any other last result the 12 are mentioned here. A count left in the
    // source is ignored once block_list is off.
    if (source.block_list && source.dropped_lines > 0 && !reported)
        parts << QStringLiteral("%1 dropped by the block-list rule").arg(line_count_text(source.dropped_lines));
    // After failures the user needs to know which text they are looking at: the one from
    // last_success, or none if that is zero. Without an attempt the line already says so.
    if (source.failures > 0 && source.last_attempt != 0) {
        parts << (source.last_success > 0 ? QStringLiteral("the last good download, of %1, is kept")
                                                .arg(refresh_time_text(source.last_success))
                                          : QStringLiteral("nothing downloaded yet"));
    }
    return parts.join(QStringLiteral(" · "));
}

// The address and the interval are substituted in one pass. With chained arg calls, a "%20" in the
// address could itself be read as a placeholder.
QString source_text(const RemoteSource& source)
{
    QString head = QStringLiteral("%1 · %2").arg(to_qstring(source.url), interval_text(source.every));
    if (source.block_list)
        head += QStringLiteral(" · block list");
    return head;
}

// The marker has a style sheet of its own, which outranks those of its ancestors, so it keeps its
// colour in the bar and on a row alike. The transparent background lets the colour behind it show
// through.
QLabel* make_remote_marker(QWidget* parent, int point_size)
{
    auto* marker = new QLabel(QStringLiteral("⇣"), parent);
    marker->setFont(theme::label_font(point_size, true));
    marker->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(theme::HEADER_TEXT));
    marker->setAccessibleName(QStringLiteral("Remote profile"));
    return marker;
}

// Zero would be formatted as the epoch itself, so result_text tests its times before calling this.
QString refresh_time_text(std::int64_t seconds_since_epoch)
{
    return QDateTime::fromSecsSinceEpoch(seconds_since_epoch).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Builds the bar with empty texts; show_source has to be called before it says anything about a
// profile.
RemoteBar::RemoteBar(QWidget* parent)
    : QFrame(parent),
      marker_(make_remote_marker(this, 16)),
      source_label_(new ElidedLabel(QString(), this)),
      result_label_(new QLabel(this)),
      note_label_(new QLabel(this)),
      refresh_button_(new QPushButton(QStringLiteral("Refresh"), this)),
      make_local_button_(new QPushButton(QStringLiteral("Make local"), this))
{
    setObjectName(QStringLiteral("remote_bar"));
    setStyleSheet(bar_style_sheet());
    marker_->setObjectName(QStringLiteral("remote_bar_marker"));
    marker_->setToolTip(QStringLiteral("A remote profile: its text is downloaded, not edited here"));
    source_label_->setObjectName(QStringLiteral("remote_source_label"));
    source_label_->setFont(theme::label_font(12));
    result_label_->setObjectName(QStringLiteral("remote_result_label"));
    result_label_->setFont(theme::label_font(11));
    result_label_->setWordWrap(true);
    note_label_->setObjectName(QStringLiteral("remote_note_label"));
    note_label_->setFont(theme::label_font(11));
    note_label_->setWordWrap(true);
    // A hidden widget takes no room in the layout, so the bar is no taller until there is a note.
    note_label_->hide();
    refresh_button_->setObjectName(QStringLiteral("remote_refresh_button"));
    refresh_button_->setToolTip(QStringLiteral("Download the list now"));
    make_local_button_->setObjectName(QStringLiteral("remote_make_local_button"));
    make_local_button_->setToolTip(
        QStringLiteral("Keep this text as an ordinary profile that you edit yourself; it is no longer refreshed"));
    // The bar starts no download and changes no profile itself. It passes the clicks on as its own
    // signals, and whoever owns the bar connects to those.
    connect(refresh_button_, &QPushButton::clicked, this, &RemoteBar::refresh_clicked);
    connect(make_local_button_, &QPushButton::clicked, this, &RemoteBar::make_local_clicked);

    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(marker_);
    // The stretch gives the address all the width the marker leaves.
    head->addWidget(source_label_, 1);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addLayout(head);
    texts->addWidget(result_label_);
    texts->addWidget(note_label_);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(15, 6, 10, 6);
    // The texts take the spare width here too, so the buttons stay at the right edge at their own
    // size.
    layout->addLayout(texts, 1);
    layout->addWidget(refresh_button_);
    layout->addWidget(make_local_button_);
}

// Every call replaces all three texts and the button's state, and the bar keeps no copy of the
// source. It therefore has to be called again when a refresh starts and when it ends; otherwise
// the old report stays and the Refresh button does not change.
void RemoteBar::show_source(const RemoteSource& source, bool refreshing, const QString& note)
{
    source_label_->setText(source_text(source));
    result_label_->setText(result_text(source, refreshing));
    note_label_->setText(note);
    note_label_->setVisible(!note.isEmpty());
    // A disabled button emits no clicks, so this bar cannot ask for a second download while one is
    // running. Make local stays available.
    refresh_button_->setEnabled(!refreshing);
}

}  // namespace corvane::ui
