// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A stored file is read only when it is a regular file of at most the cap: a FIFO, a device, a link
// (where links are refused) or an oversized file is refused at once, without waiting or allocating.
#include "core/platform/stored_file.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

using namespace corvane;

// Qt Test runs the slot once for each row of the _data slot. A run builds the same eight entries
// in a fresh temporary folder, then reads the one named by the row twice: by full path with the
// row's link rule, and by name through an open folder descriptor.
class StoredFileTest final : public QObject {
    Q_OBJECT

private slots:
    void refusesWhatIsNotASmallRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        // The enum travels as an int and is cast back with Links(links) in the test.
        QTest::addColumn<int>("links");         // Links::follow or Links::refuse
        // The "ok:" prefix picks the branch that checks the result, so "ok:" alone means a
        // successful read of no bytes, not a failure.
        QTest::addColumn<QString>("expected");  // the bytes read, or a part of the error
        QTest::addRow("regular file") << "file" << int(Links::refuse) << "ok:0123456789";
        QTest::addRow("empty file") << "empty" << int(Links::refuse) << "ok:";
        // Ten digits and six letters make 16 bytes, the cap passed to both reads; the next row's
        // file has a "g" more, so 17.
        QTest::addRow("exactly the cap") << "cap" << int(Links::refuse) << "ok:0123456789abcdef";
        QTest::addRow("one byte over the cap") << "over" << int(Links::follow) << "is larger than 16 bytes";
        QTest::addRow("fifo") << "fifo" << int(Links::follow) << "is not a regular file";
        // The link itself is allowed here, so it is the device behind it that must be refused;
        // reading it would never reach an end.
        QTest::addRow("/dev/zero through a link") << "zero" << int(Links::follow) << "is not a regular file";
        QTest::addRow("folder") << "folder" << int(Links::follow) << "is not a regular file";
        QTest::addRow("link followed") << "link" << int(Links::follow) << "ok:0123456789";
        // On Linux 40 is ELOOP, the error of an open that may not follow a link; 2 in the next row
        // is ENOENT.
        QTest::addRow("link refused") << "link" << int(Links::refuse) << "[Errno 40]";
        QTest::addRow("missing") << "missing" << int(Links::follow) << "[Errno 2]";
    }

    void refusesWhatIsNotASmallRegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(int, links);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString();
        auto write = [&](const char* name, const std::string& bytes) {
            // The stream is a temporary, destroyed at the end of this statement, so the bytes are
            // flushed and the file closed before anything reads it.
            std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
        };
        write("file", "0123456789");
        write("empty", "");
        write("cap", "0123456789abcdef");
        write("over", "0123456789abcdefg");
        // Nothing opens the other end, so a plain blocking open for reading would hang the test
        // here.
        QCOMPARE(::mkfifo((folder + "/fifo").c_str(), 0600), 0);
        QCOMPARE(::symlink("/dev/zero", (folder + "/zero").c_str()), 0);
        QCOMPARE(::mkdir((folder + "/folder").c_str(), 0700), 0);
        QCOMPARE(::symlink("file", (folder + "/link").c_str()), 0);

        const std::string name = kind.toStdString();
        // Old text in the output shows that a read replaces it: the empty file must leave "", and
        // so must a refused read.
        std::string bytes = "stale";
        const Status read = read_stored_file(folder + "/" + name, bytes, 16, Links(links));
        std::string at_bytes = "stale";
        const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const Status read_at = read_stored_file_at(folder_fd, name, name, at_bytes, 16);
        ::close(folder_fd);

        if (expected.startsWith("ok:")) {
            QVERIFY2(read.has_value(), corvane::error_text(read).c_str());
            QCOMPARE(QString::fromStdString(bytes), expected.mid(3));
            // The row "link followed" succeeds by path only, so the folder form is compared just
            // in the rows that refuse links.
            if (Links(links) == Links::refuse) {
                QVERIFY2(read_at.has_value(), corvane::error_text(read_at).c_str());
                QCOMPARE(QString::fromStdString(at_bytes), expected.mid(3));
            }
        } else {
            QVERIFY(!read.has_value());
            QVERIFY2(QString::fromStdString(corvane::error_text(read)).contains(expected),
                     corvane::error_text(read).c_str());
            QVERIFY(bytes.empty());
            QVERIFY(!read_at.has_value());  // the folder form never follows a link
        }
    }
};

QTEST_APPLESS_MAIN(StoredFileTest)
#include "core_stored_file_test.moc"
