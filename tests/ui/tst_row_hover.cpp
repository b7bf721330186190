// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The hover colour of the list's rows follows the pointer, also for rows rebuilt under it by a
// command from a row's menu: a row not under the pointer shows its resting or selected colour.
#include "tests/ui/ui_test_support.h"

#include "ui/profile_item.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

using namespace corvane;
using namespace corvane::ui;
using namespace corvane::ui::test;

namespace {

QByteArray row_state(const QWidget* widget)
{
    return widget->property("rowState").toByteArray();
}

QAction* menu_entry(ProfileItem* row, const QString& text)
{
    for (QAction* action : row->menu()->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

}  // namespace

class RowHoverTest final : public QObject {
    Q_OBJECT

private slots:
    void rebuilt_row_loses_its_hover_when_the_pointer_leaves_data();
    void rebuilt_row_loses_its_hover_when_the_pointer_leaves();
};

void RowHoverTest::rebuilt_row_loses_its_hover_when_the_pointer_leaves_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<std::optional<QString>>("answer");  // to the command's question, if it asks one
    QTest::addColumn<int>("rows_after");

    QTest::newRow("rename") << "Rename" << std::optional<QString>("Renamed") << 3;
    QTest::newRow("duplicate") << "Duplicate" << std::optional<QString>("Beta 2") << 4;
    QTest::newRow("delete") << "Delete" << std::optional<QString>() << 2;
}

void RowHoverTest::rebuilt_row_loses_its_hover_when_the_pointer_leaves()
{
    QFETCH(QString, command);
    QFETCH(std::optional<QString>, answer);
    QFETCH(int, rows_after);

    AppFixture fixture;
    fixture.write_hosts("127.0.0.1 localhost\n");
    fixture.write_store(store_json({{"id-a", "Alpha", "10.0.0.1 a.test", false},
                                    {"id-b", "Beta", "10.0.0.2 b.test", false},
                                    {"id-c", "Gamma", "10.0.0.3 c.test", false}}));
    fixture.start();
    fixture.activate();

    ProfileItem* row = fixture.row(1);
    QCursor::setPos(row->lbl()->mapToGlobal(row->lbl()->rect().center()));
    QTRY_COMPARE(row_state(row), QByteArray("hover"));

    if (answer)
        fixture.dialogs.answer_text(answer);
    else
        fixture.dialogs.answer_yes_no(true);
    QAction* entry = menu_entry(row, command);
    QVERIFY(entry != nullptr);
    entry->trigger();
    QTRY_COMPARE(fixture.row_count(), rows_after);

    // The pointer leaves the window; the enter the window system reported for the row rebuilt under
    // it arrives late, with no leave to follow, as seen after commands from a row's menu.
    QCursor::setPos(fixture.root().mapToGlobal(QPoint(-50, -50)));
    QCoreApplication::processEvents();
    ProfileItem* rebuilt = fixture.row(1);
    const QPointF inside = rebuilt->rect().center();
    QEnterEvent late_enter(inside, rebuilt->mapTo(rebuilt->window(), inside), rebuilt->mapToGlobal(inside));
    QCoreApplication::sendEvent(rebuilt, &late_enter);

    // Every row rests, but for the copy a duplicate selects.
    for (int index = 0; index < fixture.row_count(); ++index) {
        ProfileItem* shown = fixture.row(index);
        const QByteArray state = fixture.app().is_current(shown->profile_id()) ? "selected" : "rest";
        QTRY_COMPARE(row_state(shown), state);
        QCOMPARE(row_state(shown->lbl()), state);
        QCOMPARE(row_state(shown->cb()), state);
    }
}

QTEST_MAIN(RowHoverTest)
#include "tst_row_hover.moc"
