// The window's side of the helper socket, against stand-in listeners in a temporary folder.

#include "helper_client.h"
#include "protocol.h"
#include "writer_test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <future>

using namespace corvane::writer;

class HelperClientTest final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void failuresDescribeTheReason_data();
    void failuresDescribeTheReason();
    void listenerOfAnotherUserIsNotTheHelper();
    void sendsWholeTextAndStopWord();
    void vanishedHelperDoesNotKillTheWindow();
    void staleSocketCheck();

private:
    std::string socket_path() const { return dir_->filePath("corvane_socket").toStdString(); }
    std::unique_ptr<QTemporaryDir> dir_;
};

void HelperClientTest::initTestCase()
{
    // The window runs with the default action for SIGPIPE; the client must not depend on ignoring it.
    std::signal(SIGPIPE, SIG_DFL);
}

void HelperClientTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void HelperClientTest::failuresDescribeTheReason_data()
{
    QTest::addColumn<QString>("standing");
    QTest::addColumn<QString>("description");
    QTest::addRow("nothing at the path") << "nothing" << "[Errno 2] No such file or directory";
    QTest::addRow("a plain file") << "file" << "[Errno 111] Connection refused";
    QTest::addRow("a socket nobody listens on") << "dead socket" << "[Errno 111] Connection refused";
}

void HelperClientTest::failuresDescribeTheReason()
{
    QFETCH(QString, standing);
    QFETCH(QString, description);
    if (standing == "file")
        test::write_file(QString::fromStdString(socket_path()), "not a socket");
    if (standing == "dead socket")
        test::listen_at(socket_path());  // closed at once, leaving the file

    const HelperClient client(socket_path(), ::getuid());
    QCOMPARE(QString::fromStdString(client.probe().error()), description);
    QCOMPARE(QString::fromStdString(client.send_text("127.0.0.1 a\n").error()), description);
}

void HelperClientTest::listenerOfAnotherUserIsNotTheHelper()
{
    const UniqueFd listener = test::listen_at(socket_path());
    QVERIFY(listener.valid());
    const uid_t listener_uid = ::getuid();
    const HelperClient client(socket_path(), listener_uid + 1);

    const QString expected = QString("the socket %1 belongs to a process of user %2, not the helper")
                                 .arg(QString::fromStdString(socket_path()))
                                 .arg(listener_uid);
    QCOMPARE(QString::fromStdString(client.probe().error()), expected);
    QCOMPARE(QString::fromStdString(client.send_text("127.0.0.1 secret\n").error()), expected);
    QCOMPARE(test::accept_and_read(listener.get()), QByteArray());
    QCOMPARE(test::accept_and_read(listener.get()), QByteArray());
}

void HelperClientTest::sendsWholeTextAndStopWord()
{
    const UniqueFd listener = test::listen_at(socket_path());
    QVERIFY(listener.valid());
    const HelperClient client(socket_path(), ::getuid());

    std::string text;
    for (int i = 0; text.size() < 3 * 1024 * 1024; ++i)
        text += "10.0.0." + std::to_string(i % 250) + " host" + std::to_string(i) + ".例子.test 🚀\n";
    auto received = std::async(std::launch::async, [&] { return test::accept_and_read(listener.get()); });
    const corvane::Status sent = client.send_text(text);
    QVERIFY2(sent.ok(), sent.error().c_str());
    QCOMPARE(received.get(), QByteArray::fromStdString(text));

    QVERIFY(client.probe().ok());
    QCOMPARE(test::accept_and_read(listener.get()), QByteArray());

    client.send_stop();
    QCOMPARE(test::accept_and_read(listener.get()), QByteArray(STOP_WORD.data(), STOP_WORD.size()));
}

// The helper drops a connection it will not read (over-size, stalled); the window sees an error.
void HelperClientTest::vanishedHelperDoesNotKillTheWindow()
{
    const UniqueFd listener = test::listen_at(socket_path());
    QVERIFY(listener.valid());
    auto dropper = std::async(std::launch::async, [&] { UniqueFd(::accept(listener.get(), nullptr, nullptr)); });
    const HelperClient client(socket_path(), ::getuid());
    const corvane::Status sent = client.send_text(std::string(16 * 1024 * 1024, 'x'));
    dropper.get();
    QVERIFY(!sent.ok());
    QVERIFY2(sent.error() == "[Errno 32] Broken pipe" || sent.error() == "[Errno 104] Connection reset by peer",
             sent.error().c_str());
}

void HelperClientTest::staleSocketCheck()
{
    const QString path = QString::fromStdString(socket_path());
    const HelperClient client(socket_path(), ::getuid());

    client.clear_stale_socket();  // nothing there: nothing happens
    QVERIFY(!QFile::exists(path));

    test::listen_at(socket_path());
    QVERIFY(QFile::exists(path));
    client.clear_stale_socket();
    QVERIFY(!QFile::exists(path));

    const UniqueFd live = test::listen_at(socket_path());
    client.clear_stale_socket();
    QVERIFY(QFile::exists(path));
    QVERIFY(client.probe().ok());
}

QTEST_GUILESS_MAIN(HelperClientTest)
#include "tst_helper_client.moc"
