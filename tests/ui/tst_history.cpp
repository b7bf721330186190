// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The hosts file's history in the window: what is kept on each write, the History view and Restore.
#include "tests/ui/ui_test_support.h"

#include "core/history/history_store.h"
#include "ui/profile_item.h"
#include "ui/window_actions.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QtTest>

#include <sys/stat.h>

#include <algorithm>
#include <functional>

using namespace corvane;
using namespace corvane::ui;
using namespace corvane::ui::test;

namespace {

// Drives the whole window through an AppFixture with a fake helper and scripted dialogs, then
// checks the history store, the messages the helper got, the profile store and the History view
// against each other. A test usually writes the hosts file and profiles first, starts the window,
// switches rows so that versions are recorded, and only then opens the view or restores. Recording
// and loading finish later than the click that causes them, so results are polled for before they
// are compared. The text here has CRLF line ends and no final newline, so a change of line ends or
// an added last line shows up in a byte comparison.
const QByteArray ORIGINAL = "# found here\r\n127.0.0.1 localhost\r\n10.0.0.9 web.test";

// Numbers newest first, 0 for the original, and their causes.
struct Kept {
    QList<int> numbers;
    QStringList causes;
};

// Reads the store directly, not the view, so a test can check what was recorded without opening
// the dialog. After two switches the numbers are {2, 1, 0}.
Kept kept(AppFixture& fixture)
{
    std::vector<history::HistoryEntry> entries;
    (void)fixture.app().history().store().list(entries);
    Kept out;
    for (const history::HistoryEntry& entry : entries) {
        // The original is recognised by its flag, and whatever number its entry carries is
        // ignored.
        out.numbers << int(entry.original ? 0 : entry.number);
        out.causes << QString::fromStdString(entry.cause);
    }
    return out;
}

bool saved(const AppFixture& fixture)
{
    // Only the start is matched, because the time follows and a note about the history may come
    // after it. A write that stood but was not kept therefore still counts as saved.
    return fixture.status()->text().startsWith(QStringLiteral("Saved and DNS flushed at "));
}

// Leaves two profiles, both switched off, in a running window. The files must be written before
// start, which is when the window meets them. Row 0 is Dev and row 1 is Staging.
void start_with_profiles(AppFixture& fixture)
{
    fixture.write_hosts(ORIGINAL);
    fixture.write_store(store_json(
        {{"id-dev", "Dev", "10.0.0.1 api.test", false}, {"id-staging", "Staging", "10.0.0.2 cdn.test", false}}));
    fixture.start(true);
    // Waiting for the probe and for no pending save lets the tests count messages from zero. A
    // failure here returns from this function only, and the calling test runs on.
    QTRY_VERIFY(fixture.app().save_pending() == false && fixture.helper.probes() > 0);
}

// Switches a row and waits for the helper's confirmation to reach the window.
void switch_row(AppFixture& fixture, int row, int expected_messages)
{
    // The count passed in is the total since the window started, not the increase: the first
    // switch expects 1, the second 2.
    fixture.click_check_box(row);
    QTRY_COMPARE(fixture.helper.messages().size(), expected_messages);
    QTRY_VERIFY(saved(fixture));
}

// The view reads the selected version on a thread of its own; its diff and its text are shown once
// this turns false.
bool loading(const QDialog& view)
{
    return view.property("loading").toBool();
}

// Goes through the keyboard shortcut, Ctrl+Shift+H, as a user would. The window is activated
// first, since Qt delivers shortcuts to the active window. The result is null when the dialog is
// missing or hidden, so callers check it before use; the dialog stays a child of the window.
QDialog* open_history(AppFixture& fixture)
{
    fixture.activate();
    QTest::keyClick(&fixture.root(), Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    auto* dialog = fixture.root().findChild<QDialog*>(QStringLiteral("history_dialog"));
    return dialog != nullptr && dialog->isVisible() ? dialog : nullptr;
}

// Selects the row of a version in the History view (0: the original) and presses Restore.
void restore_from_view(QDialog& view, const QString& title)
{
    auto* list = view.findChild<QListWidget*>(QStringLiteral("history_list"));
    // Matching by prefix leaves out the date and cause that follow. Callers pass \"Version 1 \"
    // with its trailing space, so that Version 10 would not match as well.
    const QList<QListWidgetItem*> items = list->findItems(title, Qt::MatchStartsWith);
    QCOMPARE(items.size(), 1);
    list->setCurrentItem(items.first());
    // The click comes right after the selection, without waiting for the diff to load. The
    // confirmation is asked during the click, so its answer must be scripted before this function
    // is called.
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("history_restore_button")), Qt::LeftButton);
}

using Damage = std::function<void(const QString& history)>;

// Copies the bytes of a value as they lie in memory, in the byte order of the machine: 8 for a
// std::uint64_t, 4 for a std::uint32_t. It suits plain integers only, not types that hold
// pointers.
template <typename T>
QByteArray raw(T value)
{
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
}

// Replaces the whole content of the file. A failed check marks the test as failed but returns from
// this function only.
void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that cannot be opened reads as empty, the same as an empty file, so a caller that needs
// the content has to check for it.
QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Lets a std::function travel through QTest::addColumn and QFETCH, which store values by meta
// type. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Damage)

class HistoryTest final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs private slots as tests, and one whose name ends in _data supplies the rows for
    // the slot it is named after. Each test builds its own AppFixture, so none relies on what
    // another left behind.
    void eachConfirmedWriteIsKeptWithItsCause_data();
    void eachConfirmedWriteIsKeptWithItsCause();
    void typingIsKeptAsTyping();
    void longTextIsKeptAsItWasSent();
    void viewListsVersionsAndComparesWithTheFile();
    void longVersionIsReadWhenSelectedAndShownWhole();
    void listFitsAndLegendWrapsInANarrowView();
    void restoringTheOriginalSendsItsBytes();
    void restoreThenUndoGivesBackTheStateBefore();
    void declinedRestoreChangesNothing();
    void historyThatCannotBeKeptIsToldAndTheWriteStands();
    void damagedHistoryIsShownAndNeverEndsTheWindow_data();
    void damagedHistoryIsShownAndNeverEndsTheWindow();
    void historyIndexAsAFifoNeverHoldsUpTheWindow();
    void leftoversOfAKilledWriteGoWhenTheWindowStarts();
};

// Each row pairs one answer of the helper with the numbers expected in the history. Only the
// confirmed write adds version 1; after a refusal or a size limit just the original, 0, is there.
void HistoryTest::eachConfirmedWriteIsKeptWithItsCause_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QList<int>>("numbers");
    QTest::newRow("written") << QByteArray("written\n") << QList<int>{1, 0};
    QTest::newRow("refused") << QByteArray("refused the folder belongs to someone else\n") << QList<int>{0};
    QTest::newRow("too large") << QByteArray("too-large 1024\n") << QList<int>{0};
}

void HistoryTest::eachConfirmedWriteIsKeptWithItsCause()
{
    QFETCH(QByteArray, answer);
    QFETCH(QList<int>, numbers);
    AppFixture fixture;
    start_with_profiles(fixture);
    fixture.helper.set_answer(answer);
    fixture.click_check_box(0);
    QTRY_COMPARE(fixture.helper.messages().size(), 1);
    // Either outcome ends the wait, since two of the rows expect an error. Reading the history
    // before the answer reached the window could miss version 1.
    QTRY_VERIFY(saved(fixture) || fixture.status()->text().startsWith(QStringLiteral("Error saving")));
    const Kept history = kept(fixture);
    QCOMPARE(history.numbers, numbers);
    // Two numbers mean the row with the confirmed write, the only one that has a version 1 to
    // read.
    if (numbers.size() == 2) {
        QCOMPARE(history.causes.first(), QStringLiteral("Enabled Dev"));
        std::string text;
        QVERIFY(fixture.app().history().store().read_text(1, text));
        // The kept text is compared with what the helper received, not with the hosts file, which
        // the fake helper leaves untouched.
        QCOMPARE(QByteArray::fromStdString(text), fixture.helper.messages().first());
    }
    // The file as found is kept before the first text goes out, whatever the helper answers.
    std::string original;
    QVERIFY(fixture.app().history().store().read_text(0, original));
    QCOMPARE(QByteArray::fromStdString(original), ORIGINAL);
}

void HistoryTest::typingIsKeptAsTyping()
{
    AppFixture fixture;
    start_with_profiles(fixture);
    switch_row(fixture, 0, 1);
    // Gives the typed text a profile to go to: the same Dev that was just switched on, so that
    // typing changes the hosts text and causes a second write.
    fixture.click_label(0);
    fixture.type(QStringLiteral("\n10.0.0.3 more.test"));
    QTRY_COMPARE(fixture.helper.messages().size(), 2);
    // Polled because the version is recorded after the helper has answered, which is later than
    // the arrival of its message.
    QTRY_COMPARE(kept(fixture).numbers, (QList<int>{2, 1, 0}));
    QCOMPARE(kept(fixture).causes.first(), QStringLiteral("Typing in Dev"));
}

// A text of many compressed blocks reaches the helper and the history from its packed form, piece
// by piece: both must hold it byte for byte.
void HistoryTest::longTextIsKeptAsItWasSent()
{
    QByteArray list;
    // The loop stops on bytes, not on lines, so the text has at least 1,200,000 of them. The
    // running number makes each line different, so a lost, repeated or swapped piece changes the
    // text, and the multi-byte characters would show a cut made inside one.
    for (int n = 0; list.size() < 1'200'000; ++n)
        list += "0.0.0.0 ad-" + QByteArray::number(n) + ".tracker.test # 广告 🚫\n";
    AppFixture fixture;
    fixture.write_hosts(ORIGINAL);
    fixture.write_store(store_json({{"id-blocks", "Blocks", QString::fromUtf8(list), false}}));
    fixture.start(true);
    QTRY_VERIFY(fixture.app().save_pending() == false && fixture.helper.probes() > 0);
    switch_row(fixture, 0, 1);

    const QByteArray sent = fixture.helper.messages().first();
    // Shows first that the message carries the entire list. The comparison with the kept text
    // alone would also pass if both had lost the same part.
    QVERIFY(sent.contains(list));
    std::string kept_text;
    QVERIFY(fixture.app().history().store().read_text(1, kept_text));
    QVERIFY(QByteArray::fromStdString(kept_text) == sent);
}

void HistoryTest::viewListsVersionsAndComparesWithTheFile()
{
    AppFixture fixture;
    start_with_profiles(fixture);
    switch_row(fixture, 0, 1);
    QDialog* view = open_history(fixture);
    QVERIFY(view != nullptr);
    auto* list = view->findChild<QListWidget*>(QStringLiteral("history_list"));
    QCOMPARE(list->count(), 2);
    QVERIFY(list->item(0)->text().startsWith(QStringLiteral("Version 1 · ")));
    QVERIFY(list->item(0)->text().endsWith(QStringLiteral("\nEnabled Dev")));
    QVERIFY(list->item(1)->text().startsWith(QStringLiteral("Before Corvane · ")));
    // The list is filled by now, but the diff and the summary of the selected version arrive from
    // another thread.
    QTRY_VERIFY(!loading(*view));

    // The fake helper leaves the file as found: version 1 differs from it by the block, and in
    // its own lines by the line ends the original had.
    auto* diff = view->findChild<QPlainTextEdit*>(QStringLiteral("history_diff"));
    auto* summary = view->findChild<QLabel*>(QStringLiteral("history_summary"));
    // The diff runs from the version to the current file, so lines found only in the version count
    // as removed. The block of Dev has 6: its single host line and 5 lines around it.
    QVERIFY2(summary->text().contains(QStringLiteral("managed block: 6 removed")), qPrintable(summary->text()));
    QVERIFY(diff->toPlainText().contains(QStringLiteral("\n- # [Profile: Dev]\n")));
    // The version has plain line ends where the file has CRLF, so the line counts as changed. The
    // doubled backslash in the test means that the view writes the carriage return out as a
    // visible \\r.
    QVERIFY(diff->toPlainText().contains(QStringLiteral("\n~ 127.0.0.1 localhost\n→ 127.0.0.1 localhost\\r\n")));
    // Row 1 is the original, which equals the file on disk, so neither part may show a difference.
    list->setCurrentRow(1);
    QTRY_VERIFY(!loading(*view));
    QVERIFY2(summary->text().contains(QStringLiteral("your own lines: no difference; managed block: no difference")),
             qPrintable(summary->text()));
    // The text box gives its lines back separated by a bare newline, so the expected text is
    // brought to that form first.
    QCOMPARE(view->findChild<QPlainTextEdit*>(QStringLiteral("history_text"))->toPlainText(),
             QString::fromUtf8(ORIGINAL).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

    // A new version shows up in the open view.
    switch_row(fixture, 1, 2);
    QTRY_COMPARE(list->count(), 3);
    QVERIFY(list->item(0)->text().endsWith(QStringLiteral("\nEnabled Staging")));
}

// A long version is read only once selected, off the window's thread: its diff and its whole text
// come in, and of several selections made while one is read, the last one is shown.
void HistoryTest::longVersionIsReadWhenSelectedAndShownWhole()
{
    QByteArray list;
    // 3000 lines, each ending in a newline; the count returns in the expected summary.
    for (int n = 0; n < 3000; ++n)
        list += "0.0.0.0 ad-" + QByteArray::number(n) + ".tracker.test # 广告\n";
    AppFixture fixture;
    fixture.write_hosts(ORIGINAL);
    fixture.write_store(store_json(
        {{"id-blocks", "Blocks", QString::fromUtf8(list), false}, {"id-dev", "Dev", "10.0.0.1 api.test", false}}));
    fixture.start(true);
    QTRY_VERIFY(fixture.app().save_pending() == false && fixture.helper.probes() > 0);
    switch_row(fixture, 0, 1);  // version 1: the list
    switch_row(fixture, 1, 2);  // version 2: the list and Dev
    switch_row(fixture, 0, 3);  // version 3: Dev only
    QTRY_COMPARE(kept(fixture).numbers, (QList<int>{3, 2, 1, 0}));
    std::string version_1;
    // Read straight from the store, to have something independent to compare the view with.
    QVERIFY(fixture.app().history().store().read_text(1, version_1));

    QDialog* view = open_history(fixture);
    QVERIFY(view != nullptr);
    auto* versions = view->findChild<QListWidget*>(QStringLiteral("history_list"));
    auto* summary = view->findChild<QLabel*>(QStringLiteral("history_summary"));
    auto* diff = view->findChild<QPlainTextEdit*>(QStringLiteral("history_diff"));
    auto* text = view->findChild<QPlainTextEdit*>(QStringLiteral("history_text"));
    QTRY_VERIFY(!loading(*view));
    // Nothing has been selected yet: the view opens on the newest version.
    QVERIFY2(summary->text().startsWith(QStringLiteral("Version 3 · ")), qPrintable(summary->text()));

    // Rows run newest first over versions 3, 2, 1 and the original, so row 2 is version 1. The
    // loop does not wait between selections, so results for the earlier rows must not replace
    // those of the last.
    for (int row : {1, 3, 2})  // versions 2, the original, then 1: only the last counts
        versions->setCurrentRow(row);
    QTRY_VERIFY(!loading(*view));
    QVERIFY2(summary->text().startsWith(QStringLiteral("Version 1 · ")), qPrintable(summary->text()));
    // Against the file as found: the block of the list is gone whole, first line to last.
    QVERIFY2(summary->text().contains(QStringLiteral("managed block: %1 removed").arg(3000 + 5)),
             qPrintable(summary->text()));
    QVERIFY(diff->toPlainText().contains(QStringLiteral("\n- 0.0.0.0 ad-0.tracker.test # 广告\n")));
    QCOMPARE(text->toPlainText(),
             QString::fromStdString(version_1).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // A text with n newlines shows as n + 1 lines, the last being whatever follows the final
    // newline, even if that is empty.
    QCOMPARE(text->document()->lineCount(), int(std::count(version_1.begin(), version_1.end(), '\n')) + 1);
    QVERIFY(fixture.root().isVisible());
}

// A long cause is elided in the list, never widening it past its view, and is whole in the item's
// tooltip and accessible name; selection moves no item; the diff's legend wraps rather than being cut.
void HistoryTest::listFitsAndLegendWrapsInANarrowView()
{
    const QString name = QStringLiteral("Staging servers of the payments team in the second data centre, kept in sync "
                                        "with the team's own list by hand");
    AppFixture fixture;
    fixture.write_hosts(ORIGINAL);
    fixture.write_store(store_json({{"id-long", name, "10.0.0.1 api.test", false}}));
    fixture.start(true);
    QTRY_VERIFY(fixture.app().save_pending() == false && fixture.helper.probes() > 0);
    switch_row(fixture, 0, 1);
    QDialog* view = open_history(fixture);
    QVERIFY(view != nullptr);
    auto* versions = view->findChild<QListWidget*>(QStringLiteral("history_list"));
    auto* legend = view->findChild<QLabel*>(QStringLiteral("history_legend"));
    QVERIFY(legend != nullptr);
    QTRY_VERIFY(!loading(*view));
    const QString cause = QStringLiteral("Enabled ") + name;

    view->resize(1400, 560);
    QTRY_COMPARE(view->width(), 1400);
    QCoreApplication::processEvents();
    // Measured at 1400 pixels as the reference for the narrow view. Events are processed first so
    // that the layout has followed the new size.
    const int wide_legend = legend->height();

    view->resize(620, 560);
    QTRY_COMPARE(view->width(), 620);
    QCoreApplication::processEvents();
    QListWidgetItem* newest = versions->item(0);
    // The item keeps its full text; shortening happens only when it is drawn.
    QVERIFY(newest->text().endsWith(cause));
    // Makes sure the cause really is too wide for the list at this size. With a shorter name or a
    // smaller font the checks below would pass without proving anything.
    QVERIFY(versions->fontMetrics().horizontalAdvance(cause) > versions->viewport()->width());
    // A scroll bar that is never displayed can still have a range, so its maximum is checked as
    // well as its policy: 0 means no content lies beyond the edge.
    QCOMPARE(versions->horizontalScrollBar()->maximum(), 0);
    QVERIFY(versions->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff);
    QVERIFY(versions->visualItemRect(newest).right() <= versions->viewport()->rect().right());
    QVERIFY(newest->toolTip().contains(cause));
    QVERIFY(newest->data(Qt::AccessibleTextRole).toString().contains(cause));

    // The view opened on row 0, so this rectangle is taken while the newest row is current. The
    // next is taken with row 1 current and the third after coming back; all of them must be equal.
    const QRect unselected = versions->visualItemRect(newest);
    versions->setCurrentRow(1);
    QTRY_VERIFY(!loading(*view));
    const QRect other = versions->visualItemRect(newest);
    versions->setCurrentRow(0);
    QTRY_VERIFY(!loading(*view));
    QCOMPARE(versions->visualItemRect(newest), unselected);
    QCOMPARE(other, unselected);
    // Nor does the text move inside it: the selected state has the padding of every other.
    QStyleOptionViewItem option;
    option.initFrom(versions->viewport());
    // Names the list rather than its viewport, so that style rules written for the list apply.
    option.widget = versions;
    option.rect = unselected;
    option.font = versions->font();
    option.text = newest->text();
    // Without this flag the style treats the item as having no text, and the two rectangles would
    // say nothing about its position.
    option.features = QStyleOptionViewItem::HasDisplay;
    option.index = versions->model()->index(0, 0);
    option.state &= ~QStyle::State_Selected;
    const QRect text_unselected = versions->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, versions);
    option.state |= QStyle::State_Selected;
    QCOMPARE(versions->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, versions), text_unselected);

    QVERIFY(legend->text().endsWith(QStringLiteral("~ changed (→ the line in the current file)")));
    QVERIFY(legend->text().startsWith(QStringLiteral("From Version 1 to the current file: ")));
    // The same text is taller at 620 pixels than at 1400 only if it wrapped onto more lines.
    QVERIFY2(legend->height() > wide_legend,
             qPrintable(QStringLiteral("%1 %2").arg(legend->height()).arg(wide_legend)));
    // The label must be at least as tall as its text needs at the present width, or the last line
    // would be cut off.
    QVERIFY(legend->height() >= legend->heightForWidth(legend->width()));
    QVERIFY(legend->width() <= legend->parentWidget()->width());
}

void HistoryTest::restoringTheOriginalSendsItsBytes()
{
    AppFixture fixture;
    start_with_profiles(fixture);
    switch_row(fixture, 0, 1);
    switch_row(fixture, 1, 2);
    QDialog* view = open_history(fixture);
    QVERIFY(view != nullptr);
    // Queued before the click, since the question is put while the click is still being handled.
    fixture.dialogs.answer_yes_no(true);
    restore_from_view(*view, QStringLiteral("Before Corvane"));
    QTRY_COMPARE(fixture.helper.messages().size(), 3);
    // Message 3 follows the two switches. It must match to the byte, with the CRLF line ends and
    // without a newline at the end.
    QCOMPARE(fixture.helper.messages().last(), ORIGINAL);
    QVERIFY(fixture.dialogs.asked.back().message.contains(QStringLiteral("every profile is switched off")));
    QVERIFY(!fixture.row(0)->cb()->isChecked() && !fixture.row(1)->cb()->isChecked());
    QVERIFY(fixture.store_bytes().contains("\"checked\": false"));
    // Both checks are needed: the one before shows that the store records the state at all, this
    // one that no profile is still on.
    QVERIFY(!fixture.store_bytes().contains("\"checked\": true"));
    QTRY_COMPARE(kept(fixture).causes.first(), QStringLiteral("Restored Before Corvane"));
}

void HistoryTest::restoreThenUndoGivesBackTheStateBefore()
{
    AppFixture fixture;
    start_with_profiles(fixture);
    switch_row(fixture, 0, 1);  // version 1: Dev on
    switch_row(fixture, 1, 2);  // version 2: Dev and Staging on
    const QByteArray text_before = fixture.helper.messages().last();
    const QByteArray store_before = fixture.store_bytes();

    QDialog* view = open_history(fixture);
    QVERIFY(view != nullptr);
    fixture.dialogs.answer_yes_no(true);
    restore_from_view(*view, QStringLiteral("Version 1 "));
    QTRY_COMPARE(fixture.helper.messages().size(), 3);
    // Version 1 was the first message sent, so restoring it must send those same bytes again. The
    // profiles follow: Dev stays on and Staging goes off.
    QCOMPARE(fixture.helper.messages().last(), fixture.helper.messages().first());
    QVERIFY(fixture.row(0)->cb()->isChecked() && !fixture.row(1)->cb()->isChecked());
    // A restore is recorded as a version of its own, 3, and removes none of the earlier ones. That
    // is why version 2 is still there to go back to.
    QTRY_COMPARE(kept(fixture).numbers, (QList<int>{3, 2, 1, 0}));

    // Undo: the version the restore replaced.
    fixture.dialogs.answer_yes_no(true);
    restore_from_view(*view, QStringLiteral("Version 2 "));
    QTRY_COMPARE(fixture.helper.messages().size(), 4);
    QCOMPARE(fixture.helper.messages().last(), text_before);
    // The profile store must also return to its earlier bytes, not merely to the same switches.
    QCOMPARE(fixture.store_bytes(), store_before);
    QTRY_COMPARE(kept(fixture).causes.first(), QStringLiteral("Restored version 2"));
    QVERIFY(fixture.dialogs.unexpected.isEmpty());
}

void HistoryTest::declinedRestoreChangesNothing()
{
    AppFixture fixture;
    start_with_profiles(fixture);
    switch_row(fixture, 0, 1);
    const QByteArray store_before = fixture.store_bytes();
    QDialog* view = open_history(fixture);
    QVERIFY(view != nullptr);
    fixture.dialogs.answer_yes_no(false);
    restore_from_view(*view, QStringLiteral("Before Corvane"));
    // Shows that the question was really asked. Without this, a click that did nothing would pass
    // the checks that follow.
    QVERIFY(fixture.dialogs.script_used_up());
    QCOMPARE(fixture.helper.messages().size(), 1);
    QCOMPARE(fixture.store_bytes(), store_before);
    QVERIFY(fixture.row(0)->cb()->isChecked());
    QCOMPARE(kept(fixture).numbers, (QList<int>{1, 0}));
}

void HistoryTest::historyThatCannotBeKeptIsToldAndTheWriteStands()
{
    AppFixture fixture;
    // Must be in place before the window starts, so that the history folder can never be created.
    QFile blocker(fixture.dir.filePath(QStringLiteral("history")));  // a file where the folder belongs
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    start_with_profiles(fixture);
    fixture.click_check_box(0);
    QTRY_COMPARE(fixture.helper.messages().size(), 1);
    QTRY_VERIFY2(fixture.status()->text().contains(QStringLiteral("(this version was not kept in the history: ")),
                 qPrintable(fixture.status()->text()));
    // The note on the history is added to the normal status and does not turn it into an error:
    // the helper confirmed the write, so the switch stays on.
    QVERIFY(saved(fixture));
    QVERIFY(fixture.row(0)->cb()->isChecked());
}

void HistoryTest::damagedHistoryIsShownAndNeverEndsTheWindow_data()
{
    // Each row holds a function that is given the path of the history folder and damages what two
    // switches have left there.
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<QString>("select");    // the row to select, or the newest
    QTest::addColumn<QString>("expected");  // a part of the summary
    QTest::newRow("original of 2^64-1 bytes")
        << Damage([](const QString& history) {
               QByteArray index = read_file(history + "/index.json");
               const QByteArray size = "\"size\": " + QByteArray::number(ORIGINAL.size());
               // Also catches an index that could not be read, since that comes back empty. The
               // entry searched for is \"size\": 52, the length of the original, and it is
               // replaced by the largest 64-bit value.
               QVERIFY(index.contains(size));
               write_file(history + "/index.json",
                          index.replace(index.indexOf(size), size.size(), "\"size\": 18446744073709551615"));
           })
        << QStringLiteral("Before Corvane")
        << QStringLiteral("Before Corvane cannot be read: the kept original is damaged: the history index gives it "
                          "18446744073709551615 bytes");
    QTest::newRow("newest version declaring ten pieces of 4 GiB in 456 bytes")
        << Damage([](const QString& history) {
               // The sizes add up to the 456 bytes in the row's name: 8 + 8 + 8 at the start, ten
               // entries of 16 + 8 + 8 + 4 + 4 = 40, and 32 at the end. The declared total is 10 ×
               // 4294967295 = 42949672950, so the reader must reject the file without first
               // reserving that much memory.
               QByteArray file = "CORVHIS1" + raw<std::uint64_t>(10ULL * 0xFFFFFFFFULL) + raw<std::uint64_t>(10);
               for (int i = 0; i < 10; ++i)
                   file += QByteArray(16, '\x5A') + raw<std::uint64_t>(2) + raw<std::uint64_t>(424) +
                           raw<std::uint32_t>(32) + raw<std::uint32_t>(0xFFFFFFFFU);
               write_file(history + "/versions/2", file + QByteArray(32, '\x28'));
           })
        << QString()
        << QStringLiteral("Version 2 cannot be read: the kept version 2 is damaged: it declares a text of 42949672950 "
                          "bytes");
    // The copied file is sound in itself; only the number it states disagrees with its name, and
    // that is what has to be noticed.
    QTest::newRow("version file copied over another number")
        << Damage(
               [](const QString& history) { write_file(history + "/versions/1", read_file(history + "/versions/2")); })
        << QStringLiteral("Version 1 ")
        << QStringLiteral("Version 1 cannot be read: the kept version 1 is damaged: its file holds version 2");
    QTest::newRow("index.json is a FIFO") << Damage([](const QString& history) {
        // mkfifo fails if the name is already taken, so the regular index goes first.
        QVERIFY(QFile::remove(history + "/index.json"));
        // A plain open for reading would wait here until something opened the FIFO for writing,
        // which nothing in the test does.
        QCOMPARE(::mkfifo(qPrintable(history + "/index.json"), 0600), 0);
    }) << QString() << QStringLiteral("The history cannot be read: the history index cannot be read: '");
}

// The History view shows what is wrong; the damaged text is never shown nor sent, and the window
// goes on.
void HistoryTest::damagedHistoryIsShownAndNeverEndsTheWindow()
{
    QFETCH(Damage, damage);
    QFETCH(QString, select);
    QFETCH(QString, expected);
    AppFixture fixture;
    start_with_profiles(fixture);
    switch_row(fixture, 0, 1);
    switch_row(fixture, 1, 2);
    // The window records a version once the helper has answered: the damage goes to what is kept.
    QTRY_COMPARE(kept(fixture).numbers, (QList<int>{2, 1, 0}));
    damage(fixture.dir.filePath(QStringLiteral("history")));
    // A failed check inside the damage function returns from that function only, so the test has
    // to stop itself here.
    if (QTest::currentTestFailed())
        return;

    QDialog* view = open_history(fixture);
    QVERIFY(view != nullptr);
    auto* list = view->findChild<QListWidget*>(QStringLiteral("history_list"));
    // With an empty name the selection stays as the view opened, on the newest version or, if the
    // index cannot be read, on nothing.
    if (!select.isEmpty()) {
        const QList<QListWidgetItem*> items = list->findItems(select, Qt::MatchStartsWith);
        QCOMPARE(items.size(), 1);
        list->setCurrentItem(items.first());
    }
    QTRY_VERIFY(!loading(*view));
    auto* summary = view->findChild<QLabel*>(QStringLiteral("history_summary"));
    QVERIFY2(summary->text().startsWith(expected), qPrintable(summary->text()));
    QVERIFY(view->findChild<QPlainTextEdit*>(QStringLiteral("history_text"))->toPlainText().isEmpty());
    QVERIFY(!view->findChild<QPushButton*>(QStringLiteral("history_restore_button"))->isEnabled());

    // Restore, asked for all the same, tells why and changes nothing.
    std::vector<history::HistoryEntry> entries;
    // With the FIFO in place of the index there are no entries, so there is no version to ask for
    // and this part is skipped.
    if (fixture.app().history().store().list(entries)) {
        // The entries run 2, 1, original: the back is the original, the front version 2, and
        // entries[1] version 1.
        const history::HistoryEntry chosen = select == QStringLiteral("Before Corvane")
                                                 ? entries.back()
                                                 : (select.isEmpty() ? entries.front() : entries[1]);
        const QByteArray store_before = fixture.store_bytes();
        // Calls the application itself, because the button is disabled. The refusal must therefore
        // come from reading the version, not just from the state of the view.
        QVERIFY(!fixture.app().restore_version(chosen));
        QCOMPARE(fixture.dialogs.warnings.size(), std::size_t(1));
        QVERIFY2(fixture.dialogs.warnings.back().message.contains(QStringLiteral(" is damaged: ")),
                 qPrintable(fixture.dialogs.warnings.back().message));
        QCOMPARE(fixture.store_bytes(), store_before);
    }
    // A message that must not come cannot be polled for, as the count of 2 is already right. The
    // pause gives a late one time to arrive.
    QTest::qWait(300);
    QCOMPARE(fixture.helper.messages().size(), 2);
    QVERIFY(fixture.root().isVisible());
}

// Nothing waits on the FIFO: the window starts, writes, and says why the version was not kept.
void HistoryTest::historyIndexAsAFifoNeverHoldsUpTheWindow()
{
    AppFixture fixture;
    const QString history = fixture.dir.filePath(QStringLiteral("history"));
    // The folders are made by hand because the FIFO has to be there before the window starts and
    // first looks at the history.
    QVERIFY(QDir().mkpath(history + "/versions"));
    QCOMPARE(::mkfifo(qPrintable(history + "/index.json"), 0600), 0);
    start_with_profiles(fixture);
    fixture.click_check_box(0);
    QTRY_COMPARE(fixture.helper.messages().size(), 1);
    // The reason follows the normal saved status, so the write itself went through.
    QTRY_VERIFY2(fixture.status()->text().contains(QStringLiteral("index.json' is not a regular file")),
                 qPrintable(fixture.status()->text()));
    QVERIFY(saved(fixture));
}

void HistoryTest::leftoversOfAKilledWriteGoWhenTheWindowStarts()
{
    AppFixture fixture;
    const QString history = fixture.dir.filePath(QStringLiteral("history"));
    // Records one complete version through a store of its own before the window exists, so that
    // the cleanup has something it must leave alone.
    QVERIFY(history::HistoryStore(history.toStdString()).record("10.0.0.1 api.test\n", "Enabled Dev", 1, nullptr));
    // One leftover of a version file and one of the index, so both places where a write can be cut
    // short are covered.
    const QStringList leftovers = {"/versions/2.tmp-31337", "/index.json.tmp-31337"};
    for (const QString& name : leftovers)
        write_file(history + name, "half a file");
    start_with_profiles(fixture);
    // Checked without waiting: the leftovers must be gone once the window has started.
    for (const QString& name : leftovers)
        QVERIFY2(!QFile::exists(history + name), qPrintable(name));
    // The complete version survives. No write goes out in this test, so the original has not been
    // kept and 0 is missing from the numbers.
    QCOMPARE(kept(fixture).numbers, QList<int>{1});
}

// Supplies main with the application object that widgets need. The moc file is included below
// because the class with Q_OBJECT is declared in a source file, not in a header.
QTEST_MAIN(HistoryTest)
#include "tst_history.moc"
