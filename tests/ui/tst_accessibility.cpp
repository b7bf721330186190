// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What a screen reader is told of the window, read through Qt's accessibility interfaces (the same ones
// the desktop's accessibility bus reads): names, roles and states, the check box's action, Tab's order.
#include "tests/ui/ui_test_support.h"

#include "ui/profile_item.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace corvane;
using namespace corvane::ui;
using namespace corvane::ui::test;

namespace {

const QByteArray BASE = "127.0.0.1 localhost\n10.0.0.1 api.test\n";

// Dev maps api.test like the base does (switching it on asks the conflict question); Prod is on.
void start_standard(AppFixture& fixture)
{
    fixture.write_hosts(BASE);
    fixture.write_store(
        store_json({{"id-dev", "Dev", "10.0.0.2 api.test", false}, {"id-prod", "Prod", "10.0.0.3 web.test", true}}));
    fixture.start();
}

QAccessibleInterface* accessible(QObject* object)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    if (iface == nullptr)
        qFatal("no accessible interface");
    return iface;
}

void do_toggle(QObject* object)
{
    QAccessibleActionInterface* action = accessible(object)->actionInterface();
    QVERIFY(action != nullptr);
    QVERIFY(action->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    action->doAction(QAccessibleActionInterface::toggleAction());
}

// Every focusable or actionable widget under root whose accessible name is blank, by object name.
QStringList unnamed_controls(QAccessibleInterface* node)
{
    QStringList unnamed;
    const QAccessible::State state = node->state();
    const bool actionable = node->actionInterface() != nullptr && !node->actionInterface()->actionNames().isEmpty();
    if ((state.focusable || actionable) && !state.invisible && node->text(QAccessible::Name).trimmed().isEmpty())
        unnamed << (node->object() != nullptr
                        ? node->object()->objectName() + QStringLiteral(" (") +
                              QString::fromLatin1(node->object()->metaObject()->className()) + QStringLiteral(")")
                        : QStringLiteral("?"));
    for (int index = 0; index < node->childCount(); ++index) {
        if (QAccessibleInterface* child = node->child(index))
            unnamed << unnamed_controls(child);
    }
    return unnamed;
}

}  // namespace

class AccessibilityTest final : public QObject {
    Q_OBJECT

private slots:
    void check_box_action_runs_the_switch_data();
    void check_box_action_runs_the_switch();
    void conflict_refused_through_the_action_leaves_the_box();
    void conflict_question_buttons_say_its_words();
    void rows_are_list_items_with_name_and_state();
    void every_control_has_a_name();
    void history_view_controls_have_names();
    void status_line_is_a_status_bar();
    void status_texts_are_announced();
    void tab_reaches_every_sidebar_button();
};

void AccessibilityTest::check_box_action_runs_the_switch_data()
{
    QTest::addColumn<bool>("on_the_row");
    QTest::addRow("the box's toggle") << false;
    QTest::addRow("the row's toggle") << true;
}

// Through the action, as through a click: the box, the store and the hosts text follow, and a second
// call switches it off again.
void AccessibilityTest::check_box_action_runs_the_switch()
{
    QFETCH(bool, on_the_row);
    AppFixture fixture;
    start_standard(fixture);
    QObject* target = on_the_row ? static_cast<QObject*>(fixture.row(0)) : fixture.row(0)->cb();

    fixture.dialogs.answer_yes_no(true);
    do_toggle(target);

    QCOMPARE(fixture.dialogs.asked.size(), std::size_t(1));
    QCOMPARE(fixture.dialogs.asked.at(0).title, QStringLiteral("冲突检测"));
    QVERIFY(fixture.row(0)->cb()->isChecked());
    QVERIFY(profile_checked(fixture.app().state().profiles.at(0)));
    QTRY_COMPARE(fixture.helper.messages().size(), 1);
    QVERIFY(fixture.helper.messages().last().contains("# [Profile: Dev]\n10.0.0.2 api.test\n"));

    do_toggle(on_the_row ? static_cast<QObject*>(fixture.row(0)) : fixture.row(0)->cb());
    QTRY_COMPARE(fixture.helper.messages().size(), 2);
    QVERIFY(!fixture.row(0)->cb()->isChecked());
    QVERIFY(!profile_checked(fixture.app().state().profiles.at(0)));
    QVERIFY(!fixture.helper.messages().last().contains("# [Profile: Dev]"));
    QVERIFY(fixture.dialogs.script_used_up());
}

void AccessibilityTest::conflict_refused_through_the_action_leaves_the_box()
{
    AppFixture fixture;
    start_standard(fixture);
    const QByteArray store = fixture.store_bytes();

    fixture.dialogs.answer_yes_no(false);
    do_toggle(fixture.row(0)->cb());

    QCOMPARE(fixture.dialogs.asked.size(), std::size_t(1));
    QVERIFY(!fixture.row(0)->cb()->isChecked());
    QVERIFY(!accessible(fixture.row(0)->cb())->state().checked);
    QCOMPARE(fixture.store_bytes(), store);
    fixture.helper.settle();
    QVERIFY(fixture.helper.messages().isEmpty());
}

// The question asks to click [是] or [否]; its buttons read the same, and Escape is still No.
void AccessibilityTest::conflict_question_buttons_say_its_words()
{
    AppFixture fixture;
    fixture.real_dialogs = true;
    start_standard(fixture);
    QStringList buttons;
    QString text;
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        text = box->text();
        for (QAbstractButton* button : box->buttons())
            buttons << button->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    fixture.click_check_box(0);

    QVERIFY(text.contains(QStringLiteral("[是]")) && text.contains(QStringLiteral("[否]")));
    buttons.sort();
    QCOMPARE(buttons, (QStringList{QStringLiteral("否"), QStringLiteral("是")}));
    QVERIFY(!fixture.row(0)->cb()->isChecked());
    QVERIFY(!profile_checked(fixture.app().state().profiles.at(0)));
}

void AccessibilityTest::rows_are_list_items_with_name_and_state()
{
    AppFixture fixture;
    start_standard(fixture);
    fixture.click_label(1);

    QAccessibleInterface* list = accessible(fixture.row(0))->parent();
    QCOMPARE(list->role(), QAccessible::List);
    QTRY_COMPARE(list->childCount(), 2);  // once the rows of the view before are gone
    struct Expected {
        const char* name;
        bool checked;
        bool selected;
    };
    const Expected rows[] = {{"Dev", false, false}, {"Prod", true, true}};
    for (int index = 0; index < 2; ++index) {
        QAccessibleInterface* row = accessible(fixture.row(index));
        QCOMPARE(list->indexOfChild(row), index);
        QCOMPARE(row->role(), QAccessible::ListItem);
        QCOMPARE(row->text(QAccessible::Name), QString::fromUtf8(rows[index].name));
        QVERIFY(row->state().checkable);
        QCOMPARE(bool(row->state().checked), rows[index].checked);
        QCOMPARE(bool(row->state().selected), rows[index].selected);
        QVERIFY(row->state().focusable);
        QCOMPARE(accessible(fixture.row(index)->cb())->state().checked, rows[index].checked);
    }
    QAccessibleInterface* local_hosts = accessible(fixture.root().findChild<QWidget*>(QStringLiteral("sys_hosts_lbl")));
    QCOMPARE(local_hosts->text(QAccessible::Name), QStringLiteral("Local Hosts"));
    QVERIFY(local_hosts->state().focusable);
    QCOMPARE(accessible(fixture.text())->text(QAccessible::Name), QStringLiteral("Hosts text of Prod"));
}

// The in-process form of the bus check: every control a keyboard or an action reaches has a name,
// with the find bar and the lookup panel open.
void AccessibilityTest::every_control_has_a_name()
{
    AppFixture fixture;
    start_standard(fixture);
    fixture.activate();
    for (QAction* action : fixture.root().actions()) {
        if (action->objectName() == QLatin1String("action_replace") ||
            action->objectName() == QLatin1String("action_look_up_host"))
            action->trigger();
    }
    QApplication::processEvents();
    QCOMPARE(unnamed_controls(accessible(&fixture.root())), QStringList());
}

// The History view, with a version read and with a version that cannot be read: nothing focusable
// without a name (a blank legend, the tab widget) for a reader to land on.
void AccessibilityTest::history_view_controls_have_names()
{
    AppFixture fixture;
    start_standard(fixture);
    fixture.dialogs.answer_yes_no(true);
    fixture.click_check_box(0);
    QTRY_VERIFY(fixture.status()->text().startsWith(QStringLiteral("Saved")));
    QTRY_VERIFY(QFile::exists(fixture.dir.filePath(QStringLiteral("history/versions/1"))));
    fixture.app().open_history();
    auto* view = fixture.root().findChild<QDialog*>(QStringLiteral("history_dialog"));
    QVERIFY(view != nullptr);
    QTRY_VERIFY(!view->property("loading").toBool());
    QCOMPARE(unnamed_controls(accessible(view)), QStringList());

    QFile version(fixture.dir.filePath(QStringLiteral("history/versions/1")));
    QVERIFY(version.open(QIODevice::WriteOnly | QIODevice::Truncate));
    version.write("not a kept version");
    version.close();
    auto* list = view->findChild<QListWidget*>(QStringLiteral("history_list"));
    list->setCurrentRow(1);
    QTRY_VERIFY(!view->property("loading").toBool());
    list->setCurrentRow(0);
    QTRY_VERIFY(!view->property("loading").toBool());
    QVERIFY(
        view->findChild<QLabel*>(QStringLiteral("history_summary"))->text().contains(QStringLiteral("cannot be read")));
    QCOMPARE(unnamed_controls(accessible(view)), QStringList());
    view->close();
}

void AccessibilityTest::status_line_is_a_status_bar()
{
    AppFixture fixture;
    start_standard(fixture);
    QAccessibleInterface* status = accessible(fixture.status());
    QCOMPARE(status->role(), QAccessible::StatusBar);
    fixture.dialogs.answer_yes_no(true);
    fixture.click_check_box(0);
    QTRY_VERIFY(fixture.status()->text().startsWith(QStringLiteral("Saved")));
    QCOMPARE(status->text(QAccessible::Name), fixture.status()->text());
}

namespace {

// The names a notification had each time it appeared, as a reader hears them.
class Announcements final : public QObject {
public:
    QStringList heard;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            heard << accessible(watched)->text(QAccessible::Name);
        return false;
    }
};

}  // namespace

// Each new status text (not the "Editing..." of every first keystroke) appears as a notification in the
// status bar, which readers speak without the focus moving (the bus check hears it too).
void AccessibilityTest::status_texts_are_announced()
{
    AppFixture fixture;
    start_standard(fixture);
    auto* notification = fixture.status()->findChild<QWidget*>(QStringLiteral("status_announcement"));
    QVERIFY(notification != nullptr);
    QCOMPARE(accessible(notification)->role(), QAccessible::Notification);
    QCOMPARE(accessible(notification)->parent()->role(), QAccessible::StatusBar);
    Announcements announcements;
    notification->installEventFilter(&announcements);

    fixture.dialogs.answer_yes_no(true);
    fixture.click_check_box(0);
    QTRY_VERIFY(fixture.status()->text().startsWith(QStringLiteral("Saved")));
    QCOMPARE(announcements.heard, QStringList{fixture.status()->text()});

    fixture.click_label(0);
    fixture.type(QStringLiteral("#"));
    QCOMPARE(fixture.status()->text(), QStringLiteral("Editing..."));
    QTRY_VERIFY(fixture.status()->text().startsWith(QStringLiteral("Saved")));
    QCOMPARE(announcements.heard.size(), 2);
    QCOMPARE(announcements.heard.last(), fixture.status()->text());
}

void AccessibilityTest::tab_reaches_every_sidebar_button()
{
    AppFixture fixture;
    start_standard(fixture);
    fixture.activate();
    auto* local_hosts = fixture.root().findChild<QWidget*>(QStringLiteral("sys_hosts_lbl"));
    local_hosts->setFocus();
    QStringList reached;
    for (int step = 0; step < 6; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(reached, (QStringList{QStringLiteral("profile_item_0"), QStringLiteral("profile_item_1"),
                                   QStringLiteral("new_profile_button"), QStringLiteral("history_button"),
                                   QStringLiteral("new_remote_profile_button"), QStringLiteral("text")}));
}

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
