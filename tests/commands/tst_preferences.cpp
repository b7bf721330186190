// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The preferences file beside the store: what is read from files that are not what they should be, and
// what a write keeps.

#include "commands/login_start.h"
#include "commands/preferences.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <string>

using namespace corvane::commands;

// Writes real files into temporary folders and checks that unusable preferences fall back to both
// flags off, and that changing one flag keeps members the program does not know. It also checks
// how the login entry writes executable paths with special characters. The two table-driven tests
// take their rows from the _data method of the same name.
class PreferencesTest final : public QObject {
    Q_OBJECT

private slots:
    void unusableFilesGiveTheDefaults_data();
    void unusableFilesGiveTheDefaults();
    void writeKeepsUnknownMembers();
    void loginEntryQuotesTheExecutable_data();
    void loginEntryQuotesTheExecutable();
};

void PreferencesTest::unusableFilesGiveTheDefaults_data()
{
    QTest::addColumn<QByteArray>("content");  // "fifo": a FIFO in the file's place
    QTest::addColumn<QString>("problem");     // part of the message; empty: none
    // Empty content means that no file is created; a missing file is normal and reports no
    // problem.
    QTest::addRow("absent") << QByteArray() << QString();
    QTest::addRow("not JSON") << QByteArray("{keep_in_tray: true") << QStringLiteral("not a JSON object");
    QTest::addRow("an array") << QByteArray("[true]") << QStringLiteral("not a JSON object");
    // One byte over the limit. The blanks are not JSON either, so the expected message shows that
    // size is reported first.
    QTest::addRow("too large") << QByteArray(int(MAX_PREFERENCES_BYTES) + 1, ' ') << QStringLiteral("KiB");
    QTest::addRow("a FIFO") << QByteArray("fifo") << QStringLiteral("not a regular file");
    // Valid JSON with unsuitable types: "yes" and 1 are not turned into true, and no problem is
    // reported.
    QTest::addRow("flags of another type")
        << QByteArray(R"({"keep_in_tray": "yes", "start_at_login": 1})") << QString();
}

void PreferencesTest::unusableFilesGiveTheDefaults()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    const std::string path = preferences_path(dir.filePath(QStringLiteral("data.json")).toStdString());
    QCOMPARE(QString::fromStdString(path), dir.filePath(QStringLiteral("preferences.json")));
    if (content == "fifo") {
        // Opening a FIFO for reading normally blocks until a writer comes, so a reader that did
        // not guard against it would hang here.
        QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
    } else if (!content.isEmpty()) {
        // Leaving this block closes the file and flushes it before read_preferences() opens it.
        QFile file(QString::fromStdString(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const PreferencesRead read = read_preferences(path);
    QVERIFY(!read.preferences.keep_in_tray);
    QVERIFY(!read.preferences.start_at_login);
    if (problem.isEmpty())
        QVERIFY2(read.problem.empty(), read.problem.c_str());
    else
        QVERIFY2(QString::fromStdString(read.problem).contains(problem), read.problem.c_str());
}

void PreferencesTest::writeKeepsUnknownMembers()
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("preferences.json")).toStdString();
    QFile file(QString::fromStdString(path));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"theme": {"name": "night"}, "keep_in_tray": true})");
    // This QFile lives until the method ends, so without the close the text could still sit in its
    // buffer during the read.
    file.close();
    Preferences preferences = read_preferences(path).preferences;
    QVERIFY(preferences.keep_in_tray);
    QVERIFY(set_keep_in_tray(path, preferences, false));
    // Read again from disk, so the checks cover what was written and not the object in memory.
    const PreferencesRead again = read_preferences(path);
    QVERIFY(!again.preferences.keep_in_tray);
    QCOMPARE(QString::fromStdString(again.preferences.record["theme"]["name"].get<std::string>()),
             QStringLiteral("night"));
}

void PreferencesTest::loginEntryQuotesTheExecutable_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("exec");
    QTest::addRow("plain") << QStringLiteral("/usr/bin/corvane") << QStringLiteral("Exec=\"/usr/bin/corvane\" --tray");
    QTest::addRow("blank") << QStringLiteral("/opt/my apps/corvane")
                           << QStringLiteral("Exec=\"/opt/my apps/corvane\" --tray");
    // Two layers of escaping: quoting turns $ into \$, then the entry's string rules double that
    // backslash, giving \\$ in the file.
    QTest::addRow("reserved") << QStringLiteral("/opt/a$b\"c/corvane")
                              << QStringLiteral("Exec=\"/opt/a\\\\$b\\\\\"c/corvane\" --tray");
    // The same two layers make four backslashes out of one: first \\, then \\\\.
    QTest::addRow("backslash") << QStringLiteral("/opt/a\\b/corvane")
                               << QStringLiteral("Exec=\"/opt/a\\\\\\\\b/corvane\" --tray");
    // A single % starts a field code in an Exec line, so a literal one is doubled.
    QTest::addRow("percent") << QStringLiteral("/opt/100%/corvane")
                             << QStringLiteral("Exec=\"/opt/100%%/corvane\" --tray");
}

void PreferencesTest::loginEntryQuotesTheExecutable()
{
    QFETCH(QString, executable);
    QFETCH(QString, exec);
    const QString text = QString::fromStdString(login_start_entry_text(executable.toStdString()));
    // The added newline makes the match reach the end of the line, so nothing may follow --tray.
    QVERIFY2(text.contains(exec + QLatin1Char('\n')), qPrintable(text));
}

QTEST_GUILESS_MAIN(PreferencesTest)
#include "tst_preferences.moc"
