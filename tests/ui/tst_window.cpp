// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's widgets, the profile list's rows and the list's scrolling.
#include "tests/ui/ui_test_support.h"

#include "ui/profile_item.h"
#include "ui/scrollable_frame.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QWheelEvent>

using namespace corvane;
using namespace corvane::ui;
using namespace corvane::ui::test;

namespace {

// Builds a store of count unchecked profiles with empty texts. Ids and names are numbered from
// zero, so many_profiles(2) gives "id-0" and "id-1", and a row's index is also the number in its
// id. The tests below rely on that when they click row 1 and expect "id-1".
QByteArray many_profiles(int count)
{
    std::vector<std::tuple<QString, QString, QString, bool>> profiles;
    for (int i = 0; i < count; ++i)
        profiles.emplace_back(QStringLiteral("id-%1").arg(i), QStringLiteral("Profile %1").arg(i), QString(), false);
    return store_json(profiles);
}

// The state is a dynamic property on the widget itself. A widget that never had one gives an empty
// array, which matches none of the states the tests expect.
QByteArray row_state(const QWidget* widget)
{
    return widget->property("rowState").toByteArray();
}

// Whether the target took the event. Sent events do not travel on to parents (only events from the
// window system do), so a row that accepts is what keeps a real wheel over it from reaching the list.
bool send_wheel(QWidget* target, int angle_delta)
{
    // The pixel delta is left empty, so the scrolling rests on the angle delta alone, where 120 is
    // one notch and a negative value scrolls down.
    const QPointF position(target->width() / 2.0, 2);
    QWheelEvent event(position, target->mapToGlobal(position), QPoint(), QPoint(0, angle_delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

}  // namespace

// Each slot builds its own AppFixture, so no store, window or selection is carried from one test
// to the next.
class WindowTest final : public QObject {
    Q_OBJECT

private slots:
    void builds_the_named_widgets();
    void width_changes_go_to_the_editor();
    void record_without_name_shows_unnamed();
    void hover_colours_spare_the_selected_item();
    void row_clicks_select_and_label_opens_menu();
    void row_survives_the_rebuild_its_handler_starts();
    void wheel_scrolls_the_list_but_not_over_rows();
};

void WindowTest::builds_the_named_widgets()
{
    AppFixture fixture;
    fixture.start();
    QWidget& root = fixture.root();

    QCOMPARE(root.windowTitle(), QStringLiteral("Corvane"));
    QCOMPARE(root.size(), QSize(900, 600));
    // These names are the keys the tests and the fixture use for findChild. A missing one ends the
    // test here, before the lines below use the pointers for the label and the button.
    for (const char* name : {"paned", "sidebar_frame", "sys_hosts_lbl", "profile_list_container", "editor_frame",
                             "editor_header", "text", "status", "new_profile_button"})
        QVERIFY2(root.findChild<QWidget*>(QString::fromLatin1(name)) != nullptr, name);
    QCOMPARE(root.findChild<QLabel*>(QStringLiteral("sys_hosts_lbl"))->text(), QStringLiteral("🖥️ Local Hosts"));
    QCOMPARE(root.findChild<QLabel*>(QStringLiteral("section_title"))->text(), QStringLiteral("HOST PROFILES"));
    QCOMPARE(root.findChild<QPushButton*>(QStringLiteral("new_profile_button"))->text(),
             QStringLiteral("＋ New Host Profile"));
    QPlainTextEdit* text = fixture.text();
    QCOMPARE(text->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(text->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(text->frameShape(), QFrame::NoFrame);
}

// Checks that the sidebar keeps its width when the window grows, and that both panes hold their
// minimum widths against the splitter.
void WindowTest::width_changes_go_to_the_editor()
{
    AppFixture fixture;
    fixture.start();
    auto* paned = fixture.root().findChild<QSplitter*>(QStringLiteral("paned"));
    QWidget* sidebar = paned->widget(0);
    QWidget* editor = paned->widget(1);
    QCOMPARE(paned->handleWidth(), 2);
    QCOMPARE(sidebar->minimumWidth(), 200);
    QCOMPARE(editor->minimumWidth(), 400);
    QVERIFY(!paned->isCollapsible(0));
    QVERIFY(!paned->isCollapsible(1));
    QVERIFY(sidebar->width() >= ScrollableFrame::VIEW_WIDTH);

    const int sidebar_width = sidebar->width();
    const int editor_width = editor->width();
    fixture.root().resize(1200, 600);
    // The window goes from 900 to 1200, so all of the 300 extra pixels must land in the editor.
    // The new layout arrives through the event loop, hence the retry.
    QTRY_COMPARE(editor->width(), editor_width + 300);
    QCOMPARE(sidebar->width(), sidebar_width);

    // The sash cannot squeeze either pane below its minimum.
    paned->setSizes({10, 5000});
    QCOMPARE(sidebar->width(), 200);
    // The same request the other way round: the editor asks for 10 and stays at its minimum of
    // 400.
    paned->setSizes({5000, 10});
    QCOMPARE(editor->width(), 400);
}

void WindowTest::record_without_name_shows_unnamed()
{
    AppFixture fixture;
    // Written by hand because store_json puts a name in every record, and this case needs one
    // where the key is absent.
    fixture.write_store(R"({"profiles": [{"id": "id-x", "content": "10.0.0.1 a.test", "checked": false}]})");
    fixture.start();
    QCOMPARE(fixture.row(0)->lbl()->text(), QStringLiteral("Unnamed"));
}

void WindowTest::hover_colours_spare_the_selected_item()
{
    AppFixture fixture;
    fixture.write_store(many_profiles(2));
    fixture.start();
    auto* sys_label = fixture.root().findChild<QLabel*>(QStringLiteral("sys_hosts_lbl"));

    // No profile is chosen after the start, so Local Hosts is the selected item and entering it
    // must not turn it to "hover".
    QCOMPARE(row_state(sys_label), QByteArray("selected"));
    fixture.app().on_sys_enter();
    QCOMPARE(row_state(sys_label), QByteArray("selected"));
    fixture.row(1)->on_enter();
    // The row, its label and its check box each carry their own state, so all three have to change
    // together.
    QCOMPARE(row_state(fixture.row(1)), QByteArray("hover"));
    QCOMPARE(row_state(fixture.row(1)->lbl()), QByteArray("hover"));
    QCOMPARE(row_state(fixture.row(1)->cb()), QByteArray("hover"));
    fixture.row(1)->on_leave();
    QCOMPARE(row_state(fixture.row(1)), QByteArray("rest"));

    fixture.click_label(0);
    QCOMPARE(row_state(sys_label), QByteArray("rest"));
    fixture.app().on_sys_enter();
    QCOMPARE(row_state(sys_label), QByteArray("hover"));
    fixture.app().on_sys_leave();
    QCOMPARE(row_state(sys_label), QByteArray("rest"));
    // Fetched after the click, because a click on a label rebuilds the list and an earlier pointer
    // would name a row already taken off it.
    ProfileItem* selected = fixture.row(0);
    QCOMPARE(row_state(selected->lbl()), QByteArray("selected"));
    selected->on_enter();
    selected->on_leave();
    // Leaving has to bring back "selected", not "rest" as it does for the other rows.
    QCOMPARE(row_state(selected), QByteArray("selected"));
    QCOMPARE(row_state(selected->cb()), QByteArray("selected"));
}

void WindowTest::row_clicks_select_and_label_opens_menu()
{
    AppFixture fixture;
    fixture.write_store(many_profiles(2));
    fixture.start();

    // Beside the label, to the right of it: a primary click selects, a secondary one opens nothing.
    ProfileItem* row = fixture.row(1);
    // The last pixel column at half height. The check below proves that no child widget lies
    // there, so the clicks reach the row itself.
    const QPoint beside_label(row->width() - 1, row->height() / 2);
    QVERIFY(row->childAt(beside_label) == nullptr);
    QTest::mouseClick(row, Qt::RightButton, {}, beside_label);
    QVERIFY(!row->menu()->isVisible());
    QTest::mouseClick(row, Qt::LeftButton, {}, beside_label);
    QVERIFY(fixture.app().is_current("id-1"));

    // Looked up again, since selecting a profile replaces the rows.
    row = fixture.row(0);
    QTest::mouseClick(row->lbl(), Qt::RightButton);
    QTRY_VERIFY(row->menu()->isVisible());
    QStringList entries;
    for (QAction* action : row->menu()->actions())
        entries << action->text();
    // The order counts as well as the names: the rename test below triggers the entry at index 1.
    QCOMPARE(entries, (QStringList{QStringLiteral("Delete"), QStringLiteral("Rename"), QStringLiteral("Duplicate"),
                                   QStringLiteral("Group…")}));
    QVERIFY(!row->menu()->isTearOffEnabled());
    row->menu()->close();
    // Opening the menu of row 0 leaves the selection on the profile chosen before.
    QVERIFY(fixture.app().is_current("id-1"));
}

// A click or a menu entry can replace the very row whose handler is still running. QPointer turns
// null when its object is deleted, which lets the test tell a row that is only hidden from one
// that is gone.
void WindowTest::row_survives_the_rebuild_its_handler_starts()
{
    AppFixture fixture;
    fixture.write_store(many_profiles(2));
    fixture.start();

    QPointer<ProfileItem> clicked = fixture.row(0);
    fixture.click_label(0);
    // Rebuilt while its own handler ran: still alive here, released by the event loop later.
    QVERIFY(!clicked.isNull());
    QVERIFY(clicked->isHidden());
    QTRY_VERIFY(clicked.isNull());

    QPointer<ProfileItem> renamed = fixture.row(1);
    // Queued before the trigger, because the rename asks for its text while the action runs. With
    // no answer waiting, the scripted dialog would act as cancelled.
    fixture.dialogs.answer_text(QStringLiteral("Renamed"));
    renamed->menu()->actions().at(1)->trigger();
    QVERIFY(!renamed.isNull());
    QTRY_VERIFY(renamed.isNull());
    QCOMPARE(fixture.row(1)->lbl()->text(), QStringLiteral("Renamed"));
}

void WindowTest::wheel_scrolls_the_list_but_not_over_rows()
{
    AppFixture fixture;
    fixture.write_store(many_profiles(60));
    fixture.start();
    auto* list = fixture.root().findChild<ScrollableFrame*>(QStringLiteral("profile_list_container"));
    QScrollBar* bar = list->verticalScrollBar();
    // The range is known only once the rows are laid out, and 60 of them are enough to overflow
    // the view.
    QTRY_VERIFY(bar->maximum() > 0);
    // One notch moves a tenth of the visible height. Below, one notch gives unit, two more give 3
    // * unit, and the events over a row leave it there.
    const int unit = list->viewport()->height() / 10;

    send_wheel(list->scrollable_frame(), -120);  // one notch down
    QCOMPARE(bar->value(), unit);
    send_wheel(list->viewport(), -240);
    QCOMPARE(bar->value(), 3 * unit);
    QVERIFY(send_wheel(fixture.row(5), -120));
    QVERIFY(send_wheel(fixture.row(5)->lbl(), -120) == false);  // goes on to the row, which stops it
    QCOMPARE(bar->value(), 3 * unit);
    // A hundred notches up and then a thousand down run far past both ends, so the value must stop
    // at 0 and at the maximum.
    send_wheel(list->viewport(), 120 * 100);
    QCOMPARE(bar->value(), 0);
    send_wheel(list->viewport(), -120 * 1000);
    QCOMPARE(bar->value(), bar->maximum());
}

QTEST_MAIN(WindowTest)
#include "tst_window.moc"
