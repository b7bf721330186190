// The status bar holds texts of any length without changing the window's size.
#include "ui_test_support.h"

#include <QFile>
#include <QLabel>
#include <QTest>

using namespace corvane;
using namespace corvane::ui;
using namespace corvane::ui::test;

class StatusBarTest final : public QObject {
    Q_OBJECT

private slots:
    void long_text_keeps_the_window_width_data();
    void long_text_keeps_the_window_width();
    void short_text_has_no_tooltip();
};

void StatusBarTest::long_text_keeps_the_window_width_data()
{
    QTest::addColumn<bool>("at_start");
    QTest::addRow("launch failure at start") << true;
    QTest::addRow("sync failure after a save") << false;
}

void StatusBarTest::long_text_keeps_the_window_width()
{
    QFETCH(bool, at_start);
    AppFixture fixture;
    fixture.write_store(store_json({{"p-1", "Dev", "10.0.0.1 a.test\n", false}}));
    const QString long_words = QStringLiteral("a-very-long-folder-name-").repeated(8);
    Status launch = Status::success();
    if (at_start)
        launch = Status::failure(QStringLiteral("pkexec said: %1").arg(long_words.repeated(10)).toStdString());
    else {
        // A plain file where a folder should be: the hosts file cannot be read, and every sync says so
        // with the whole long path. (A missing hosts file would simply be created.)
        QFile blocker(fixture.dir.filePath(long_words));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        fixture.hosts_path = fixture.dir.filePath(long_words + QStringLiteral("/hosts"));
    }
    fixture.start(!at_start, launch);  // a helper that answers would replace the launch failure
    const int width = fixture.root().width();
    QCOMPARE(width, 900);

    if (!at_start) {
        fixture.click_label(0);
        fixture.type(QStringLiteral("x"));
        QTRY_VERIFY(!fixture.app().save_pending());
    }
    QLabel* status = fixture.status();
    QTRY_VERIFY2(status->fontMetrics().horizontalAdvance(status->text()) > 2 * width, qPrintable(status->text()));
    QTest::qWait(50);  // a layout change would resize the window on the next pass of the event loop
    QCOMPARE(fixture.root().width(), width);
    QVERIFY(fixture.root().minimumSizeHint().width() <= width);
    QVERIFY(status->width() <= width);
    // Nothing of it is lost: the label keeps the whole text, and the tooltip shows it.
    QCOMPARE(status->toolTip(), status->text());
}

void StatusBarTest::short_text_has_no_tooltip()
{
    AppFixture fixture;
    fixture.write_hosts("127.0.0.1 localhost\n");
    fixture.start();
    QTRY_COMPARE(fixture.status()->text(), QString::fromLatin1(App::READY_TEXT));
    QVERIFY(fixture.status()->toolTip().isEmpty());
}

QTEST_MAIN(StatusBarTest)
#include "tst_status_bar.moc"
