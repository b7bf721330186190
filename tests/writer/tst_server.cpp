// The helper loop in-process, with its socket and hosts file in a temporary folder and the DNS flush
// commands replaced by a script that logs each run.

#include "helper_client.h"
#include "local_socket.h"
#include "protocol.h"
#include "server.h"
#include "writer_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <thread>

using namespace corvane::writer;

class ServerTest final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writesTextExactly_data();
    void writesTextExactly();
    void probeChangesNothing();
    void textInPiecesIsWrittenOnce();
    void stopWordEndsAndRemovesSocket();
    void socketIsOwnerOnly();
    void takesOverWhateverHoldsThePath_data();
    void takesOverWhateverHoldsThePath();
    void limitsDropOneConnectionOnly();
    void replacesHostsKeepingOwnerAndMode();
    void symlinkedHostsKeepsItsLink();
    void missingHostsFileIsCreated();
    void failedWriteLeavesNoTraceAndRunsNoCommand();
    void refusesBadWindowUid_data();
    void refusesBadWindowUid();

private:
    QString socket_path() const { return dir_->filePath("sock"); }
    QString hosts_path() const { return dir_->filePath("etc/hosts"); }
    QString flush_log() const { return dir_->filePath("flush.log"); }
    int flush_runs() const { return test::read_file(flush_log()).count('\n'); }
    HelperClient client() const { return HelperClient(socket_path().toStdString(), ::getuid()); }

    void start(uid_t window_uid, ServerOptions options = {});
    int stop();
    static void send_raw(int fd, std::string_view bytes);

    std::unique_ptr<QTemporaryDir> dir_;
    ServerPaths paths_;
    std::future<int> server_;
};

void ServerTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(QDir(dir_->path()).mkdir("etc"));
    test::write_file(hosts_path(), "127.0.0.1 localhost\n");
    paths_ = {socket_path().toStdString(), hosts_path().toStdString()};
}

void ServerTest::cleanup()
{
    if (server_.valid())
        stop();
}

void ServerTest::start(uid_t window_uid, ServerOptions options)
{
    test::write_logging_script(dir_->filePath("flush.sh"), flush_log());
    options.flush_commands = {{dir_->filePath("flush.sh").toStdString()}};
    struct stat before {};
    const ino_t old_inode = ::lstat(paths_.socket_path.c_str(), &before) == 0 ? before.st_ino : 0;
    server_ = std::async(std::launch::async, [this, window_uid, options] {
        return run_server({std::to_string(window_uid)}, paths_, options);
    });
    auto listening = [&] {
        struct stat info {};
        return ::lstat(paths_.socket_path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_ino != old_inode;
    };
    QTRY_VERIFY(listening() || server_.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
}

// Stops the helper and waits for it, so every message sent before has been handled.
int ServerTest::stop()
{
    {
        const UniqueFd connection = test::connect_raw(paths_.socket_path);
        if (connection.valid())
            send_raw(connection.get(), STOP_WORD);
    }
    return server_.get();
}

void ServerTest::send_raw(int fd, std::string_view bytes)
{
    send_all(fd, bytes);
}

void ServerTest::writesTextExactly_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addRow("ASCII") << QByteArray("127.0.0.1 localhost\n10.0.0.1 example.test\n");
    QTest::addRow("non-ASCII and no final line feed")
        << QByteArray("# 此区块由 Corvane 自动管理 🚀\n::1 bücher.test");
    QTest::addRow("stop word with a line feed") << QByteArray("__SHUTDOWN__\n");
    QTest::addRow("stop word twice") << QByteArray("__SHUTDOWN____SHUTDOWN__");
    QTest::addRow("large") << QByteArray(5 * 1024 * 1024 + 7, 'h');
}

void ServerTest::writesTextExactly()
{
    QFETCH(QByteArray, text);
    start(::getuid());
    const corvane::Status sent = client().send_text(text.toStdString());
    QVERIFY2(sent.ok(), sent.error().c_str());
    QCOMPARE(stop(), 0);
    QCOMPARE(test::read_file(hosts_path()), text);
    QCOMPARE(flush_runs(), 1);
}

void ServerTest::probeChangesNothing()
{
    const QDateTime before = QFileInfo(hosts_path()).lastModified();
    start(::getuid());
    QVERIFY(client().probe().ok());
    QVERIFY(client().probe().ok());
    QCOMPARE(stop(), 0);
    QCOMPARE(test::read_file(hosts_path()), QByteArray("127.0.0.1 localhost\n"));
    QCOMPARE(QFileInfo(hosts_path()).lastModified(), before);
    QVERIFY(!QFile::exists(flush_log()));
}

void ServerTest::textInPiecesIsWrittenOnce()
{
    start(::getuid());
    {
        const UniqueFd connection = test::connect_raw(paths_.socket_path);
        QVERIFY(connection.valid());
        send_raw(connection.get(), "127.0.0.1 one\n");
        send_raw(connection.get(), "__SHUTDOWN__");
        QCOMPARE(test::read_file(hosts_path()), QByteArray("127.0.0.1 localhost\n"));
        send_raw(connection.get(), "\n10.0.0.2 two\n");
    }
    QCOMPARE(stop(), 0);
    QCOMPARE(test::read_file(hosts_path()), QByteArray("127.0.0.1 one\n__SHUTDOWN__\n10.0.0.2 two\n"));
    QCOMPARE(flush_runs(), 1);
}

void ServerTest::stopWordEndsAndRemovesSocket()
{
    start(::getuid());
    QVERIFY(QFileInfo(socket_path()).exists());
    client().send_stop();
    QCOMPARE(server_.get(), 0);
    QVERIFY(!QFileInfo(socket_path()).exists());
    QVERIFY(QDir(dir_->path()).entryList({"corvane.*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

void ServerTest::socketIsOwnerOnly()
{
    const uid_t window_uid = ::geteuid() == 0 ? 65534 : ::getuid();
    start(window_uid);
    struct stat info {};
    QCOMPARE(::lstat(paths_.socket_path.c_str(), &info), 0);
    QVERIFY(S_ISSOCK(info.st_mode));
    QCOMPARE(info.st_mode & 07777, 0600u);
    QCOMPARE(info.st_uid, window_uid);
}

void ServerTest::takesOverWhateverHoldsThePath_data()
{
    QTest::addColumn<QString>("standing");
    QTest::addRow("plain file") << "file";
    QTest::addRow("dangling link") << "dangling link";
    QTest::addRow("link to a file") << "link to a file";
    QTest::addRow("another listener") << "listener";
}

void ServerTest::takesOverWhateverHoldsThePath()
{
    QFETCH(QString, standing);
    const QString target = dir_->filePath("target");
    UniqueFd other_listener;
    if (standing == "file")
        test::write_file(socket_path(), "someone's file");
    if (standing == "dangling link")
        QVERIFY(QFile::link(target, socket_path()));
    if (standing == "link to a file") {
        test::write_file(target, "keep me");
        QVERIFY(QFile::link(target, socket_path()));
    }
    if (standing == "listener")
        other_listener = test::listen_at(paths_.socket_path);

    start(::getuid());
    struct stat info {};
    QCOMPARE(::lstat(paths_.socket_path.c_str(), &info), 0);
    QVERIFY(S_ISSOCK(info.st_mode));
    QCOMPARE(info.st_mode & 07777, 0600u);
    QVERIFY(client().send_text("10.1.1.1 taken.test\n").ok());
    QCOMPARE(stop(), 0);
    QCOMPARE(test::read_file(hosts_path()), QByteArray("10.1.1.1 taken.test\n"));
    QCOMPARE(QFileInfo::exists(target), standing == "link to a file");
    if (standing == "link to a file")
        QCOMPARE(test::read_file(target), QByteArray("keep me"));
}

// An over-size message and a client that trickles bytes past the deadline are dropped whole; the
// helper serves the next client.
void ServerTest::limitsDropOneConnectionOnly()
{
    ServerOptions options;
    options.max_message_bytes = 1024;
    options.connection_deadline_ms = 400;
    start(::getuid(), options);

    QVERIFY(!client().send_text(std::string(4 * 1024 * 1024, 'x')).ok());
    QVERIFY(client().send_text(std::string(1024, 'y')).ok());
    QCOMPARE(stop(), 0);
    QCOMPARE(test::read_file(hosts_path()), QByteArray(1024, 'y'));
    QCOMPARE(flush_runs(), 1);

    start(::getuid(), options);
    // Queued first, so the helper is busy with it when the next client comes.
    const UniqueFd trickling = test::connect_raw(paths_.socket_path);
    QVERIFY(trickling.valid());
    auto trickler = std::async(std::launch::async, [&] {
        for (int i = 0; i < 500; ++i) {
            if (send_all(trickling.get(), "t") != 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    });
    QVERIFY(client().send_text("10.9.9.9 next.test\n").ok());
    QVERIFY(trickler.get());  // dropped, although it never paused for long
    QCOMPARE(stop(), 0);
    QCOMPARE(test::read_file(hosts_path()), QByteArray("10.9.9.9 next.test\n"));
    QCOMPARE(flush_runs(), 2);
}

void ServerTest::replacesHostsKeepingOwnerAndMode()
{
    QVERIFY(QFile::setPermissions(hosts_path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const bool root = ::geteuid() == 0;
    if (root)
        QCOMPARE(::chown(paths_.hosts_path.c_str(), 65534, 65534), 0);
    struct stat before {};
    QCOMPARE(::stat(paths_.hosts_path.c_str(), &before), 0);

    start(::getuid());
    QVERIFY(client().send_text("10.2.2.2 replaced.test\n").ok());
    QCOMPARE(stop(), 0);

    struct stat after {};
    QCOMPARE(::stat(paths_.hosts_path.c_str(), &after), 0);
    QCOMPARE(test::read_file(hosts_path()), QByteArray("10.2.2.2 replaced.test\n"));
    QVERIFY(after.st_ino != before.st_ino);  // a new file took its place: never half-written
    QCOMPARE(after.st_mode & 07777, 0640u);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(QDir(dir_->filePath("etc")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"hosts"});
}

void ServerTest::symlinkedHostsKeepsItsLink()
{
    QVERIFY(QDir(dir_->path()).mkdir("real"));
    const QString real = dir_->filePath("real/hosts");
    QVERIFY(QFile::rename(hosts_path(), real));
    QVERIFY(QFile::link("../real/hosts", hosts_path()));

    start(::getuid());
    QVERIFY(client().send_text("10.3.3.3 linked.test\n").ok());
    QCOMPARE(stop(), 0);
    QCOMPARE(QFileInfo(hosts_path()).symLinkTarget(), real);
    QCOMPARE(test::read_file(real), QByteArray("10.3.3.3 linked.test\n"));
    QCOMPARE(QDir(dir_->filePath("real")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"hosts"});
}

void ServerTest::missingHostsFileIsCreated()
{
    QVERIFY(QFile::remove(hosts_path()));
    start(::getuid());
    QVERIFY(client().send_text("10.5.5.5 new.test\n").ok());
    QCOMPARE(stop(), 0);
    QCOMPARE(test::read_file(hosts_path()), QByteArray("10.5.5.5 new.test\n"));
    QCOMPARE(QFileInfo(hosts_path()).permissions() & 0x7777,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup |
                 QFile::ReadOther);
}

void ServerTest::failedWriteLeavesNoTraceAndRunsNoCommand()
{
    QVERIFY(QFile::remove(hosts_path()));
    QVERIFY(QDir(dir_->path()).mkpath("etc/hosts/inside"));  // a directory cannot be replaced by a file

    start(::getuid());
    QVERIFY(client().send_text("10.4.4.4 lost.test\n").ok());
    QVERIFY(client().probe().ok());  // still serving
    QCOMPARE(stop(), 0);
    QVERIFY(QFileInfo(hosts_path()).isDir());
    QVERIFY(!QFile::exists(flush_log()));
    QCOMPARE(QDir(dir_->filePath("etc")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"hosts"});
}

void ServerTest::refusesBadWindowUid_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("pkexecUid");
    QTest::addColumn<bool>("accepted");
    QTest::addRow("missing") << QStringList{} << QByteArray() << false;
    QTest::addRow("empty") << QStringList{""} << QByteArray() << false;
    QTest::addRow("letters") << QStringList{"abc"} << QByteArray() << false;
    QTest::addRow("trailing letter") << QStringList{"12a"} << QByteArray() << false;
    QTest::addRow("negative") << QStringList{"-1"} << QByteArray() << false;
    QTest::addRow("plus sign") << QStringList{"+5"} << QByteArray() << false;
    QTest::addRow("blank") << QStringList{" 5"} << QByteArray() << false;
    QTest::addRow("full-width digits") << QStringList{"１２"} << QByteArray() << false;
    QTest::addRow("beyond uid range") << QStringList{"4294967296"} << QByteArray() << false;
    QTest::addRow("the no-user id") << QStringList{"4294967295"} << QByteArray() << false;
    QTest::addRow("not the pkexec caller") << QStringList{"0"} << QByteArray("1000") << false;
    QTest::addRow("the pkexec caller") << QStringList{QString::number(::getuid())}
                                       << QByteArray::number(::getuid()) << true;
    QTest::addRow("leading zeros, extra words") << QStringList{"000" + QString::number(::getuid()), "more"}
                                                << QByteArray() << true;
}

void ServerTest::refusesBadWindowUid()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, pkexecUid);
    QFETCH(bool, accepted);
    test::write_file(socket_path(), "untouched");
    if (!pkexecUid.isNull())
        qputenv("PKEXEC_UID", pkexecUid);
    auto restore = qScopeGuard([] { qunsetenv("PKEXEC_UID"); });

    std::vector<std::string> words;
    for (const QString& arg : args)
        words.push_back(arg.toStdString());
    if (!accepted) {
        QVERIFY(run_server(words, paths_) != 0);
        QCOMPARE(test::read_file(socket_path()), QByteArray("untouched"));
        return;
    }
    server_ = std::async(std::launch::async, [this, words] { return run_server(words, paths_); });
    QTRY_VERIFY(client().probe().ok());
    QCOMPARE(stop(), 0);
}

QTEST_GUILESS_MAIN(ServerTest)
#include "tst_server.moc"
