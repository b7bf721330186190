// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The helper loop in-process, with its socket and hosts file in a temporary folder and the DNS flush
// commands replaced by a script that logs each run.

#include "tests/writer/writer_test_support.h"
#include "writer/client/helper_client.h"
#include "writer/protocol/local_socket.h"
#include "writer/protocol/protocol.h"
#include "writer/server/one_shot_write.h"
#include "writer/server/server.h"
#include "writer/server/write_journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <future>
#include <thread>

using namespace corvane::writer;
using corvane::writer::test::description_of;
using corvane::writer::test::outcome_of;
using corvane::writer::test::SendOutcome;

namespace {

// Runs the writer helper's server loop on a background thread and drives it over its Unix socket,
// then checks the hosts file, the journal folder, the socket path and the log of flush runs. init
// builds a fresh temporary folder, start launches the loop and waits for its socket, and the tests
// then send framed texts, raw bytes, probes or the stop word. stop sends the stop word and
// collects the exit code, so checks made after it see the finished result. The thread reads the
// paths held by the test object, which therefore must not change while it runs. The last test has
// no server and passes one text through a pipe instead.
constexpr std::chrono::milliseconds DEADLINE(10'000);

// The frame of a text, whole or cut after `keep` bytes.
std::string framed(std::string_view text, std::size_t keep = std::string::npos)
{
    // The header carries the length of the text in bytes, so a receiver can tell a whole text from
    // one that was cut off.
    std::string frame = frame_header(text.size()) + std::string(text) + std::string(FRAME_TRAILER);
    // substr limits the count to what is there, so the default npos gives the whole frame, while a
    // keep of 10 gives its first ten bytes.
    return frame.substr(0, keep);
}

}  // namespace

// Qt Test runs each private slot as a test, once per row of the matching _data slot, with init
// before and cleanup after each run. The functions in the plain private section are helpers and
// are not run as tests.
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
    void onlyAWholeValidTextIsWritten_data();
    void onlyAWholeValidTextIsWritten();
    void targetsAUserCouldChangeAreRefused_data();
    void targetsAUserCouldChangeAreRefused();
    void hardLinkedHostsIsRewrittenInPlace();
    void replacementKeepsExtendedAttributes();
    void interruptedInPlaceWriteIsFinishedAtStart();
    void partialJournalIsDropped();
    void ownLeftoversAreRemovedAtStart();
    void hungFlushCommandIsEnded();
    void oneShotWriteTakesOnlyAWholeFrame_data();
    void oneShotWriteTakesOnlyAWholeFrame();

private:
    QString socket_path() const { return dir_->filePath("sock"); }
    QString hosts_path() const { return dir_->filePath("etc/hosts"); }
    QString flush_log() const { return dir_->filePath("flush.log"); }
    QString journal_dir() const { return dir_->filePath("journal"); }
    // Counts line feeds, so it relies on the logging script adding one line for each run.
    int flush_runs() const { return test::read_file(flush_log()).count('\n'); }
    HelperClient client() const { return HelperClient(socket_path().toStdString(), ::getuid()); }
    SendResult send(std::string_view text) const { return client().send_text(text, DEADLINE); }
    // Sends raw bytes in one connection, closes its sending side and returns the helper's answer.
    QByteArray send_raw_and_read_answer(std::string_view bytes) const;

    void start(uid_t window_uid, ServerOptions options = {});
    int stop();
    static void send_raw(int fd, std::string_view bytes);

    // Replaced by init for each run, which deletes the previous folder. cleanup has to stop the
    // helper first, or the helper would lose its files while working.
    std::unique_ptr<QTemporaryDir> dir_;
    ServerPaths paths_;
    // Valid from the launch until get() takes the exit code; cleanup uses this to see whether a
    // helper is still running. A future from std::async waits in its destructor, and as the last
    // member this one is destroyed before the folder and paths the thread uses.
    std::future<int> server_;
};

void ServerTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(QDir(dir_->path()).mkdir("etc"));
    // This line is what tests compare with when they expect the hosts file to be untouched.
    test::write_file(hosts_path(), "127.0.0.1 localhost\n");
    paths_ = {socket_path().toStdString(), hosts_path().toStdString(), journal_dir().toStdString()};
}

void ServerTest::cleanup()
{
    // A failed QVERIFY returns from the test at once and can leave the helper running. After a
    // normal stop the future is no longer valid, so nothing is stopped twice.
    if (server_.valid())
        stop();
}

// Returns once the helper's socket stands at the path or the helper has ended. The options are
// taken by value because the flush commands may be swapped here and the thread keeps its own copy.
void ServerTest::start(uid_t window_uid, ServerOptions options)
{
    test::write_logging_script(dir_->filePath("flush.sh"), flush_log());
    // Only the default commands are replaced, so the real system's flush commands don't run; a
    // test that sets its own commands keeps them.
    if (options.flush_commands == default_flush_commands())
        options.flush_commands = {{dir_->filePath("flush.sh").toStdString()}};
    struct stat before {};
    // Remembers what already stands at the path, with 0 for nothing. One test puts a foreign
    // socket there, and without the inode the wait below would take that one for the helper's.
    const ino_t old_inode = ::lstat(paths_.socket_path.c_str(), &before) == 0 ? before.st_ino : 0;
    // The async policy forces a thread of its own. A deferred call would not begin until get(),
    // and the socket would not appear during the wait.
    server_ = std::async(std::launch::async, [this, window_uid, options] {
        return run_server({std::to_string(window_uid)}, paths_, options);
    });
    auto listening = [&] {
        struct stat info {};
        return ::lstat(paths_.socket_path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_ino != old_inode;
    };
    // The second condition ends the wait early when the helper has already returned, instead of
    // letting the timeout run out. The test's next step then shows the failure.
    QTRY_VERIFY(listening() || server_.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
}

// Stops the helper and waits for it, so every message sent before has been handled.
int ServerTest::stop()
{
    {
        // The inner block closes this connection before the wait for the exit code, so the helper
        // sees the end of the input and is not left waiting for more bytes.
        const UniqueFd connection = test::connect_raw(paths_.socket_path);
        if (connection.valid())
            send_raw(connection.get(), STOP_WORD);
    }
    // get() empties the future, so stop can be called once for each start.
    return server_.get();
}

// Drops the result of send_all, since the callers judge by the hosts file afterwards. Code that
// needs to notice a closed connection calls send_all itself and compares with 0.
void ServerTest::send_raw(int fd, std::string_view bytes)
{
    send_all(fd, bytes);
}

QByteArray ServerTest::send_raw_and_read_answer(std::string_view bytes) const
{
    const UniqueFd connection = test::connect_raw(paths_.socket_path);
    // This text begins with neither "refused " nor "too-large ", so a failed connection fails the
    // caller's check and shows up in its message.
    if (!connection.valid())
        return "cannot connect";
    // Shutting down only the sending side afterwards tells the helper that no more bytes will
    // come, while the answer can still be read on the same connection.
    send_all(connection.get(), bytes);
    ::shutdown(connection.get(), SHUT_WR);
    QByteArray answer;
    char buffer[512];
    ssize_t got = 0;
    // Reads until the helper closes the connection (0) or an error occurs (-1), so an answer split
    // over several reads is put together whole.
    while ((got = ::read(connection.get(), buffer, sizeof buffer)) > 0)
        answer.append(buffer, got);
    return answer;
}

void ServerTest::writesTextExactly_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addRow("ASCII") << QByteArray("127.0.0.1 localhost\n10.0.0.1 example.test\n");
    // Characters here take up to four bytes each, so a length counted in characters would not
    // match the frame. The missing final line feed must not be added.
    QTest::addRow("non-ASCII and no final line feed") << QByteArray("# 此区块由 Corvane 自动管理 🚀\n::1 bücher.test");
    // Only the bare stop word ends the helper. Inside a frame it is ordinary text, with or without
    // something after it, and has to reach the file.
    QTest::addRow("stop word with a line feed") << QByteArray("__SHUTDOWN__\n");
    QTest::addRow("stop word twice") << QByteArray("__SHUTDOWN____SHUTDOWN__");
    // 5,242,887 bytes do not fit in one read, so the helper has to gather the text from many. The
    // odd 7 keeps the size off any block boundary.
    QTest::addRow("large") << QByteArray(5 * 1024 * 1024 + 7, 'h');
}

void ServerTest::writesTextExactly()
{
    QFETCH(QByteArray, text);
    start(::getuid());
    const SendResult sent = send(text.toStdString());
    QVERIFY2(sent.has_value(), description_of(sent).c_str());
    // Stopping first means the helper has finished both the write and the flush before the file
    // and the log are read.
    QCOMPARE(stop(), 0);
    QCOMPARE(test::read_file(hosts_path()), text);
    QCOMPARE(flush_runs(), 1);
}

void ServerTest::probeChangesNothing()
{
    // A rewrite with the same bytes would pass a comparison of the contents, so the modification
    // time is compared too.
    const QDateTime before = QFileInfo(hosts_path()).lastModified();
    start(::getuid());
    QVERIFY(client().probe().has_value());
    // The second probe shows that the first one did not end the helper or block it.
    QVERIFY(client().probe().has_value());
    QCOMPARE(stop(), 0);
    QCOMPARE(test::read_file(hosts_path()), QByteArray("127.0.0.1 localhost\n"));
    QCOMPARE(QFileInfo(hosts_path()).lastModified(), before);
    // The log file is created by the first run of the script, so its absence means that no flush
    // command ran.
    QVERIFY(!QFile::exists(flush_log()));
}

void ServerTest::textInPiecesIsWrittenOnce()
{
    start(::getuid());
    {
        const UniqueFd connection = test::connect_raw(paths_.socket_path);
        QVERIFY(connection.valid());
        // The stop word stands on a line of its own inside the text, so a helper that looked for
        // it in the incoming bytes would stop halfway.
        const std::string frame = framed("127.0.0.1 one\n__SHUTDOWN__\n10.0.0.2 two\n");
        // The frame goes out as bytes 0 to 4, then 5 to 24, then the rest from 25, so the helper
        // cannot count on getting the header or the text in one read.
        send_raw(connection.get(), frame.substr(0, 5));
        send_raw(connection.get(), frame.substr(5, 20));
        // Holds whether or not the helper has read the first two pieces yet, because an incomplete
        // frame must not change the file.
        QCOMPARE(test::read_file(hosts_path()), QByteArray("127.0.0.1 localhost\n"));
        send_raw(connection.get(), frame.substr(25));
    }
    QCOMPARE(stop(), 0);
    QCOMPARE(test::read_file(hosts_path()), QByteArray("127.0.0.1 one\n__SHUTDOWN__\n10.0.0.2 two\n"));
    QCOMPARE(flush_runs(), 1);
}

void ServerTest::stopWordEndsAndRemovesSocket()
{
    start(::getuid());
    QVERIFY(QFileInfo(socket_path()).exists());
    // Uses the client's own stop call, where stop() sends the word over a raw connection, so both
    // ways of ending the helper are covered.
    client().send_stop();
    // Taking the exit code here also empties the future, so cleanup does not try to stop a helper
    // that is gone.
    QCOMPARE(server_.get(), 0);
    QVERIFY(!QFileInfo(socket_path()).exists());
    // The helper keeps a folder with this name pattern beside the socket for things it moves
    // aside. With nothing moved, none may be left.
    QVERIFY(QDir(dir_->path()).entryList({"corvane.*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

void ServerTest::socketIsOwnerOnly()
{
    // Root can give the socket to another user, so a foreign uid proves the handover. Without root
    // only the own uid can be tested.
    const uid_t window_uid = ::geteuid() == 0 ? 65534 : ::getuid();
    start(window_uid);
    struct stat info {};
    // lstat does not follow links, so a link to a socket would not pass as the socket itself.
    QCOMPARE(::lstat(paths_.socket_path.c_str(), &info), 0);
    QVERIFY(S_ISSOCK(info.st_mode));
    // The mask includes the setuid, setgid and sticky bits, so the mode has to be exactly 0600
    // with nothing extra set.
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
    QTest::addRow("empty folder") << "folder";
    QTest::addRow("folder with a file") << "folder with a file";
}

void ServerTest::takesOverWhateverHoldsThePath()
{
    QFETCH(QString, standing);
    const QString target = dir_->filePath("target");
    // Declared at this level so the foreign listener stays open during the whole test. Its old
    // socket still accepts connections, but the path must lead to the helper.
    UniqueFd other_listener;
    if (standing == "file")
        test::write_file(socket_path(), "someone's file");
    // The target does not exist. A helper that followed the link would create it, and the check
    // for the target near the end would notice.
    if (standing == "dangling link")
        QVERIFY(QFile::link(target, socket_path()));
    if (standing == "link to a file") {
        test::write_file(target, "keep me");
        QVERIFY(QFile::link(target, socket_path()));
    }
    if (standing == "listener")
        other_listener = test::listen_at(paths_.socket_path);
    // Matches both folder rows; the one with a file gets its content in the next step.
    if (standing.startsWith("folder"))
        QVERIFY(QDir().mkdir(socket_path()));
    if (standing == "folder with a file")
        test::write_file(socket_path() + "/keep", "someone's file");

    start(::getuid());
    struct stat info {};
    QCOMPARE(::lstat(paths_.socket_path.c_str(), &info), 0);
    QVERIFY(S_ISSOCK(info.st_mode));
    QCOMPARE(info.st_mode & 07777, 0600u);
    // A full round trip proves that the socket at the path is served by this helper and not by the
    // earlier listener.
    QVERIFY(send("10.1.1.1 taken.test\n").has_value());
    QCOMPARE(stop(), 0);
    QCOMPARE(test::read_file(hosts_path()), QByteArray("10.1.1.1 taken.test\n"));
    // The target may exist only where the test itself made it, so in the other rows this also
    // shows that nothing was written through the path.
    QCOMPARE(QFileInfo::exists(target), standing == "link to a file");
    if (standing == "link to a file")
        QCOMPARE(test::read_file(target), QByteArray("keep me"));
    if (standing == "folder with a file") {
        // Moved aside whole into the helper's own folder, never entered or deleted.
        const QStringList aside = QDir(dir_->path()).entryList({"corvane.*"}, QDir::Dirs | QDir::Hidden);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(test::read_file(dir_->filePath(aside.first() + "/moved-aside/keep")), QByteArray("someone's file"));
    }
}

// An over-size message and a client that trickles bytes past the deadline are dropped whole; the
// helper serves the next client.
void ServerTest::limitsDropOneConnectionOnly()
{
    ServerOptions options;
    // Small limits keep the test quick: 1024 bytes for a text and 400 ms for a whole connection.
    options.max_message_bytes = 1024;
    options.connection_deadline_ms = 400;
    start(::getuid(), options);

    // 4 MiB against a limit of 1 KiB. The client must still receive the reason, although the
    // helper does not want the rest of the text.
    const SendResult too_large = send(std::string(4 * 1024 * 1024, 'x'));
    QCOMPARE(outcome_of(too_large), SendOutcome::refused);
    QCOMPARE(QString::fromStdString(description_of(too_large)),
             QString("the hosts text is 4194304 bytes; the helper takes at most 1024 bytes (1 KiB)"));
    // Exactly 1024 bytes are accepted, so the limit counts the text without its frame and includes
    // the limit itself.
    QVERIFY(send(std::string(1024, 'y')).has_value());
    QCOMPARE(stop(), 0);
    QCOMPARE(test::read_file(hosts_path()), QByteArray(1024, 'y'));
    // One run for two sends: the refused text did not trigger a flush.
    QCOMPARE(flush_runs(), 1);

    // The same folder serves a second helper. stop has emptied the future and the first socket is
    // gone, so start waits for a new one.
    start(::getuid(), options);
    // Queued first, so the helper is busy with it when the next client comes.
    const UniqueFd trickling = test::connect_raw(paths_.socket_path);
    QVERIFY(trickling.valid());
    // The header promises 1000 bytes. At one byte every 20 ms they would take 20 seconds, while
    // the helper gives up after 400 ms, when about 20 have arrived.
    send_raw(trickling.get(), frame_header(1000));
    // Runs beside the next send and gives true once a write fails because the helper has closed
    // the connection. A helper that only measured the pause between bytes would not drop it, and
    // after 500 rounds the result would be false.
    auto trickler = std::async(std::launch::async, [&] {
        for (int i = 0; i < 500; ++i) {
            if (send_all(trickling.get(), "t") != 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    });
    QVERIFY(send("10.9.9.9 next.test\n").has_value());
    QVERIFY(trickler.get());  // dropped, although it never paused for long
    QCOMPARE(stop(), 0);
    QCOMPARE(test::read_file(hosts_path()), QByteArray("10.9.9.9 next.test\n"));
    // The log outlives the restart: one run from the first helper and one from the second. The
    // trickled text added none.
    QCOMPARE(flush_runs(), 2);
}

void ServerTest::replacesHostsKeepingOwnerAndMode()
{
    // Mode 0640 differs from the 0644 that a newly created hosts file gets, so a replacement that
    // did not copy the mode would be noticed.
    QVERIFY(QFile::setPermissions(hosts_path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const bool root = ::geteuid() == 0;
    // Only root can give the file a foreign group; this shows that the group is copied and not
    // simply that of the process.
    if (root)
        QCOMPARE(::chown(paths_.hosts_path.c_str(), 0, 65534), 0);
    struct stat before {};
    QCOMPARE(::stat(paths_.hosts_path.c_str(), &before), 0);

    start(::getuid());
    QVERIFY(send("10.2.2.2 replaced.test\n").has_value());
    QCOMPARE(stop(), 0);

    struct stat after {};
    QCOMPARE(::stat(paths_.hosts_path.c_str(), &after), 0);
    QCOMPARE(test::read_file(hosts_path()), QByteArray("10.2.2.2 replaced.test\n"));
    QVERIFY(after.st_ino != before.st_ino);  // a new file took its place: never half-written
    QCOMPARE(after.st_mode & 07777, 0640u);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    // Hidden entries are listed as well, because the helper's temporary files begin with a dot and
    // would otherwise be overlooked.
    QCOMPARE(QDir(dir_->filePath("etc")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"hosts"});
}

void ServerTest::symlinkedHostsKeepsItsLink()
{
    QVERIFY(QDir(dir_->path()).mkdir("real"));
    const QString real = dir_->filePath("real/hosts");
    QVERIFY(QFile::rename(hosts_path(), real));
    // The link is relative and is resolved from the etc folder, not from the working directory of
    // the process.
    QVERIFY(QFile::link("../real/hosts", hosts_path()));

    start(::getuid());
    QVERIFY(send("10.3.3.3 linked.test\n").has_value());
    QCOMPARE(stop(), 0);
    // The link itself must survive; replacing it with a plain file would leave the real file with
    // the old text.
    QCOMPARE(QFileInfo(hosts_path()).symLinkTarget(), real);
    QCOMPARE(test::read_file(real), QByteArray("10.3.3.3 linked.test\n"));
    QCOMPARE(QDir(dir_->filePath("real")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"hosts"});
}

void ServerTest::missingHostsFileIsCreated()
{
    QVERIFY(QFile::remove(hosts_path()));
    start(::getuid());
    QVERIFY(send("10.5.5.5 new.test\n").has_value());
    QCOMPARE(stop(), 0);
    QCOMPARE(test::read_file(hosts_path()), QByteArray("10.5.5.5 new.test\n"));
    // Qt reports the rights of the current user as well as those of the owner. As the test owns
    // the file, mode 0644 appears as 0x6644: read and write for owner and user, read for group and
    // others.
    QCOMPARE(QFileInfo(hosts_path()).permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                                                 QFile::WriteUser | QFile::ReadGroup |
                                                                 QFile::ReadOther);
}

void ServerTest::failedWriteLeavesNoTraceAndRunsNoCommand()
{
    QVERIFY(QFile::remove(hosts_path()));
    // The folder inside keeps the directory from being empty, so it cannot simply be removed to
    // make room for a file.
    QVERIFY(QDir(dir_->path()).mkpath("etc/hosts/inside"));  // a directory cannot be replaced by a file

    start(::getuid());
    const SendResult refused = send("10.4.4.4 lost.test\n");
    QCOMPARE(outcome_of(refused), SendOutcome::refused);
    QVERIFY2(description_of(refused).find("is not a regular file") != std::string::npos,
             description_of(refused).c_str());
    QVERIFY(client().probe().has_value());  // still serving
    QCOMPARE(stop(), 0);
    QVERIFY(QFileInfo(hosts_path()).isDir());
    // No write took place, so there was nothing to flush and the script's log must not exist.
    QVERIFY(!QFile::exists(flush_log()));
    QCOMPARE(QDir(dir_->filePath("etc")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"hosts"});
}

// An accepted argument consists of ASCII digits only, fits the uid range and agrees with
// PKEXEC_UID where that is set. A null pkexecUid leaves the variable unset.
void ServerTest::refusesBadWindowUid_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("pkexecUid");
    QTest::addColumn<bool>("accepted");
    QTest::addRow("missing") << QStringList{} << QByteArray() << false;
    QTest::addRow("empty") << QStringList{""} << QByteArray() << false;
    QTest::addRow("letters") << QStringList{"abc"} << QByteArray() << false;
    // The C number functions would stop at the letter and return 12; they would also accept the
    // sign and the blank in the rows below.
    QTest::addRow("trailing letter") << QStringList{"12a"} << QByteArray() << false;
    QTest::addRow("negative") << QStringList{"-1"} << QByteArray() << false;
    QTest::addRow("plus sign") << QStringList{"+5"} << QByteArray() << false;
    QTest::addRow("blank") << QStringList{" 5"} << QByteArray() << false;
    QTest::addRow("full-width digits") << QStringList{"１２"} << QByteArray() << false;
    // This is 2 to the power of 32. Cut to 32 bits it would become 0, the uid of root.
    QTest::addRow("beyond uid range") << QStringList{"4294967296"} << QByteArray() << false;
    // The largest 32-bit value equals uid_t(-1), which chown takes as "leave the owner as it is",
    // so it cannot name a user.
    QTest::addRow("the no-user id") << QStringList{"4294967295"} << QByteArray() << false;
    QTest::addRow("not the pkexec caller") << QStringList{"0"} << QByteArray("1000") << false;
    QTest::addRow("the pkexec caller") << QStringList{QString::number(::getuid())} << QByteArray::number(::getuid())
                                       << true;
    // "000" before a uid of 1000 gives 0001000, which must be read as decimal 1000 and not as
    // octal. Words after the first do not matter.
    QTest::addRow("leading zeros, extra words")
        << QStringList{"000" + QString::number(::getuid()), "more"} << QByteArray() << true;
}

void ServerTest::refusesBadWindowUid()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, pkexecUid);
    QFETCH(bool, accepted);
    // A marker at the socket path: a refused start has to leave it alone, so the argument must be
    // checked before the path is touched.
    test::write_file(socket_path(), "untouched");
    if (!pkexecUid.isNull())
        qputenv("PKEXEC_UID", pkexecUid);
    // The environment belongs to the whole process, so the variable is removed on each way out,
    // including a failed check, before later tests can see it.
    auto restore = qScopeGuard([] { qunsetenv("PKEXEC_UID"); });

    std::vector<std::string> words;
    for (const QString& arg : args)
        words.push_back(arg.toStdString());
    if (!accepted) {
        QVERIFY(run_server(words, paths_) != 0);
        QCOMPARE(test::read_file(socket_path()), QByteArray("untouched"));
        return;
    }
    // Launched without start, which would turn the uid into a plain number and lose the leading
    // zeros and extra words. The default options do no harm here, as only probes are sent and they
    // run no flush command.
    server_ = std::async(std::launch::async, [this, words] { return run_server(words, paths_); });
    // A probe never waits, and fails as busy while earlier probes queue: give the helper time.
    QVERIFY(QTest::qWaitFor(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return client().probe().has_value();
        },
        10000));
    QCOMPARE(stop(), 0);
}

// A sender killed mid-send, an unframed text, a text that is not UTF-8: nothing is written, the
// helper says why, and it serves the next text.
void ServerTest::onlyAWholeValidTextIsWritten_data()
{
    // 20 + 307,200 + 1 = 307,221 bytes, so a cut at 219 * 1024 = 224,256 bytes falls well inside
    // the text.
    const std::string text = "10.0.0.1 whole.test\n" + std::string(300 * 1024, '#') + "\n";
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // Ten bytes do not make a complete header, so the helper cannot know a length and reports a
    // missing frame instead of an incomplete text.
    QTest::addRow("cut in the header") << QByteArray::fromStdString(framed(text, 10)) << "without its frame";
    QTest::addRow("cut in the text") << QByteArray::fromStdString(framed(text, 219 * 1024)) << "arrived incomplete";
    // The text is complete and only three bytes of the trailer are missing. It must still be
    // refused, because the end of the frame was not confirmed.
    QTest::addRow("cut in the trailer") << QByteArray::fromStdString(framed(text, framed(text).size() - 3))
                                        << "arrived incomplete";
    // The last four bytes are swapped for four others, so the length is right and only the content
    // of the trailer can give it away.
    QTest::addRow("wrong trailer") << QByteArray::fromStdString(framed(text).substr(0, framed(text).size() - 4) +
                                                                "XYZ\n")
                                   << "did not end where its header said";
    QTest::addRow("unframed") << QByteArray::fromStdString(text) << "without its frame";
    QTest::addRow("unframed and short") << QByteArray("1.2.3.4 a\n") << "without its frame";
    QTest::addRow("not UTF-8") << QByteArray::fromStdString(framed("10.0.0.1 bad\xff\xfe.test\n"))
                               << "not valid UTF-8 (byte 12)";
    // The header announces 2 to the power of 40 bytes and only one follows. The answer has to come
    // from the declared size, without waiting for or reserving that much.
    QTest::addRow("header declares too much")
        << QByteArray::fromStdString(frame_header(1ull << 40) + "x") << "too-large";
}

void ServerTest::onlyAWholeValidTextIsWritten()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    start(::getuid());
    const QByteArray answer = send_raw_and_read_answer(bytes.toStdString());
    QVERIFY2(answer.startsWith(reason == "too-large" ? "too-large " : "refused "), answer.constData());
    QVERIFY2(answer.contains(reason.toUtf8()), answer.constData());
    // The answer is a single line, so a client can read it up to its line feed.
    QVERIFY(answer.endsWith('\n') && answer.count('\n') == 1);
    QVERIFY(send("10.0.0.2 next.test\n").has_value());
    QCOMPARE(stop(), 0);
    QCOMPARE(test::read_file(hosts_path()), QByteArray("10.0.0.2 next.test\n"));
    QCOMPARE(flush_runs(), 1);
}

void ServerTest::targetsAUserCouldChangeAreRefused_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("reason");
    QTest::addRow("link into a folder anyone can change") << "open folder"
                                                          << "can be changed by other users (mode 0777)";
    QTest::addRow("dangling link") << "dangling"
                                   << "which does not exist";
    // In mode 0646 the last digit lets all other users write, while the group may only read.
    QTest::addRow("hosts file writable by others") << "open file"
                                                   << "can be changed by other users (mode 0646)";
    // The reason is empty because this row expects the write to succeed.
    QTest::addRow("link into a shared sticky folder") << "sticky"
                                                      << "";
    // Giving files to another user needs root, so these rows exist only when the tests run as
    // root.
    if (::geteuid() == 0) {
        QTest::addRow("link into a user's folder") << "user folder"
                                                   << "belongs to user 65534";
        QTest::addRow("user's link in a sticky folder") << "user link"
                                                        << "belongs to user 65534";
    }
}

void ServerTest::targetsAUserCouldChangeAreRefused()
{
    QFETCH(QString, layout);
    QFETCH(QString, reason);
    const QString elsewhere = dir_->filePath("elsewhere");
    QVERIFY(QDir().mkdir(elsewhere));
    const QString target = elsewhere + "/hosts";
    test::write_file(target, "10.9.9.9 keep.test\n");
    QVERIFY(QFile::remove(hosts_path()));
    // chmod sets the exact mode, whereas the mode given when a folder is created is reduced by the
    // umask.
    if (layout == "open folder")
        QCOMPARE(::chmod(elsewhere.toUtf8().constData(), 0777), 0);
    if (layout == "user folder")
        QCOMPARE(::chown(elsewhere.toUtf8().constData(), 65534, 65534), 0);
    if (layout == "dangling")
        QVERIFY(QFile::remove(target));
    // Mode 01777 is that of a shared temporary folder: anyone may add files, but only the owner of
    // a file or of the folder, or root, may rename or remove it.
    if (layout == "sticky" || layout == "user link")
        QCOMPARE(::chmod(elsewhere.toUtf8().constData(), 01777), 0);
    // Builds a chain from the hosts path to elsewhere/hosts to elsewhere/real. lchown changes the
    // owner of the middle link only, so the refusal has to come from the link and not from the
    // real file.
    if (layout == "user link") {
        test::write_file(elsewhere + "/real", "10.9.9.9 keep.test\n");
        QVERIFY(QFile::remove(target));
        QVERIFY(QFile::link(elsewhere + "/real", target));
        QCOMPARE(::lchown(target.toUtf8().constData(), 65534, 65534), 0);
    }
    if (layout == "open file") {
        test::write_file(hosts_path(), "10.9.9.9 keep.test\n");
        QCOMPARE(::chmod(paths_.hosts_path.c_str(), 0646), 0);
    } else {
        QVERIFY(QFile::link(target, hosts_path()));
    }

    start(::getuid());
    const SendResult result = send("10.6.6.6 redirected.test\n");
    QCOMPARE(stop(), 0);
    if (layout == "sticky") {
        // Root's own file in a sticky shared folder cannot be swapped by other users.
        QVERIFY2(result.has_value(), description_of(result).c_str());
        QCOMPARE(test::read_file(target), QByteArray("10.6.6.6 redirected.test\n"));
        return;
    }
    QCOMPARE(outcome_of(result), SendOutcome::refused);
    // rfind with position 0 tests whether the message starts with this text. It names the
    // configured path, even when the trouble lies further along the link.
    QVERIFY2(description_of(result).rfind("refusing to write " + paths_.hosts_path + ": ", 0) == 0,
             description_of(result).c_str());
    QVERIFY2(description_of(result).find(reason.toStdString()) != std::string::npos, description_of(result).c_str());
    QCOMPARE(flush_runs(), 0);
    // The missing target must not be created, as that would let a link decide where a new file
    // appears.
    if (layout == "dangling")
        QVERIFY(!QFileInfo::exists(target));
    else if (layout == "open file")
        QCOMPARE(test::read_file(hosts_path()), QByteArray("10.9.9.9 keep.test\n"));
    else
        QCOMPARE(test::read_file(target), QByteArray("10.9.9.9 keep.test\n"));
    // Except in the row with a plain file, the link must still be there: a refusal must not
    // replace it either.
    QVERIFY(QFileInfo(hosts_path()).isSymLink() || layout == "open file");
}

// A rename would split the names; both names see the new text, and no journal is left behind.
void ServerTest::hardLinkedHostsIsRewrittenInPlace()
{
    const QString other_name = dir_->filePath("etc/hosts.other-name");
    // Gives the same file a second name in the same folder.
    QCOMPARE(::link(paths_.hosts_path.c_str(), other_name.toUtf8().constData()), 0);
    struct stat before {};
    QCOMPARE(::stat(paths_.hosts_path.c_str(), &before), 0);
    start(::getuid());
    QVERIFY(send("10.7.7.7 linked.test\n").has_value());
    QCOMPARE(stop(), 0);
    struct stat after {};
    QCOMPARE(::stat(paths_.hosts_path.c_str(), &after), 0);
    // The same inode means that the file was rewritten and not replaced; the other name still
    // leads to it and shows the new text.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(test::read_file(other_name), QByteArray("10.7.7.7 linked.test\n"));
    QCOMPARE(QDir(journal_dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    // The mask covers the rights of the group and of others, and none of them may be set on the
    // journal folder.
    QCOMPARE(QFileInfo(journal_dir()).permissions() & 0x0077, QFile::Permissions());
}

// Security labels and access lists are extended attributes; the new file carries the old one's.
void ServerTest::replacementKeepsExtendedAttributes()
{
    const QByteArray label = "system_u:object_r:net_conf_t:s0";
    // The value is stored as four bytes without a terminating zero, which is why the read below
    // expects a length of 4.
    int set = ::setxattr(paths_.hosts_path.c_str(), "user.corvane-test", "kept", 4, 0);
    // Setting a security attribute needs privileges, so this is tried only as root. Joining the
    // results with "or" keeps a failure of either call.
    if (::geteuid() == 0)
        set |= ::setxattr(paths_.hosts_path.c_str(), "security.selinux", label.constData(), label.size(), 0);
    if (set != 0)
        QSKIP("this file system takes no extended attributes");
    start(::getuid());
    QVERIFY(send("10.8.8.8 labelled.test\n").has_value());
    QCOMPARE(stop(), 0);
    // The zero-filled buffer supplies the end of the string that the stored attribute lacks.
    char value[64] = {};
    QCOMPARE(::getxattr(paths_.hosts_path.c_str(), "user.corvane-test", value, sizeof value), ssize_t(4));
    QCOMPARE(QByteArray(value), QByteArray("kept"));
    if (::geteuid() == 0) {
        char selinux[64] = {};
        QCOMPARE(::getxattr(paths_.hosts_path.c_str(), "security.selinux", selinux, sizeof selinux),
                 ssize_t(label.size()));
        QCOMPARE(QByteArray(selinux), label);
    }
}

// What a helper killed during an in-place write leaves: the journal, and a torn file.
void ServerTest::interruptedInPlaceWriteIsFinishedAtStart()
{
    const std::string text = "10.1.2.3 finished.test\n";
    // The journal is written here before a helper runs, so the test makes the folder itself,
    // closed to group and others.
    QVERIFY(QDir().mkdir(journal_dir()));
    QCOMPARE(::chmod(journal_dir().toUtf8().constData(), 0700), 0);
    WriteJournal journal(journal_dir().toStdString());
    // Recording through the helper's own class gives the journal the format that the helper
    // expects at its start.
    QVERIFY(journal.record(paths_.hosts_path, text).has_value());
    // Shows the new text laid over a longer old one that has not yet been cut to length, so a rest
    // of the old text follows it.
    test::write_file(hosts_path(), "10.1.2.3 finished.test\nlhost\n");

    start(::getuid());
    // No text was sent, and the file is read as soon as the socket stands. The repair must
    // therefore be done before the helper starts to listen.
    QCOMPARE(test::read_file(hosts_path()), QByteArray::fromStdString(text));
    QCOMPARE(QDir(journal_dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(stop(), 0);
}

// A journal cut short was never acted on: the file is left alone.
void ServerTest::partialJournalIsDropped()
{
    QVERIFY(QDir().mkdir(journal_dir()));
    QCOMPARE(::chmod(journal_dir().toUtf8().constData(), 0700), 0);
    WriteJournal journal(journal_dir().toStdString());
    QVERIFY(journal.record(paths_.hosts_path, "10.1.2.3 never.test\n").has_value());
    const QString journal_file = journal_dir() + "/hosts.journal";
    const QByteArray whole = test::read_file(journal_file);
    // Five bytes fewer leave a journal whose end is missing, as after a crash while it was being
    // written.
    test::write_file(journal_file, whole.left(whole.size() - 5));

    start(::getuid());
    QCOMPARE(test::read_file(hosts_path()), QByteArray("127.0.0.1 localhost\n"));
    QVERIFY(!QFileInfo::exists(journal_file));
    QCOMPARE(stop(), 0);
}

void ServerTest::ownLeftoversAreRemovedAtStart()
{
    const QString etc = dir_->filePath("etc");
    // A plain file with the name pattern of the helper's temporary files; it is the only entry
    // here that may be removed.
    test::write_file(etc + "/.corvane-hosts.1234.5678.0", QByteArray(1024, 'x'));
    test::write_file(dir_->filePath("precious"), "keep");
    // The prefix fits but this is a link, so both the link and the file it points to have to stay.
    QVERIFY(QFile::link(dir_->filePath("precious"), etc + "/.corvane-hosts.link"));
    // Contains the same words without the leading pattern, so it belongs to someone else and
    // stays.
    test::write_file(etc + "/hosts.corvane", "not ours");
    start(::getuid());
    QCOMPARE(QDir(etc).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({".corvane-hosts.link", "hosts", "hosts.corvane"}));
    QCOMPARE(test::read_file(dir_->filePath("precious")), QByteArray("keep"));
    QCOMPARE(stop(), 0);
}

// A flush command that never ends is killed; the helper answers and serves the next text.
void ServerTest::hungFlushCommandIsEnded()
{
    const QString hang = dir_->filePath("hang.sh");
    const QString started = dir_->filePath("hang.log");
    // The line is logged before the sleep, so a run is counted even though the script is killed
    // before it ends by itself.
    test::write_file(hang, "#!/bin/sh\necho started >> '" + started.toUtf8() + "'\nsleep 60\n");
    QVERIFY(QFile::setPermissions(hang, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ServerOptions options;
    options.flush_command_deadline_ms = 300;
    // Different from the default commands, so start leaves this script in place.
    options.flush_commands = {{hang.toStdString()}};
    start(::getuid(), options);

    // The limit of 5 seconds lies far above the 300 ms allowed for the command and far below its
    // 60 seconds, so success means that the helper did not wait for the script to end.
    QVERIFY(client().send_text("10.3.3.3 one.test\n", std::chrono::milliseconds(5000)).has_value());
    QVERIFY(client().send_text("10.3.3.4 two.test\n", std::chrono::milliseconds(5000)).has_value());
    QCOMPARE(stop(), 0);
    QCOMPARE(test::read_file(hosts_path()), QByteArray("10.3.3.4 two.test\n"));
    // The command was started for the second text too, although the first run had to be killed.
    QCOMPARE(test::read_file(started).count('\n'), 2);
}

// The exit code is 0 when the text was written, 1 when the input was refused and 2 when an
// argument was given, in which case there is no answer.
void ServerTest::oneShotWriteTakesOnlyAWholeFrame_data()
{
    const std::string text = "10.1.1.1 one.test\n";
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("answer");
    QTest::addRow("whole frame") << QStringList() << QByteArray::fromStdString(framed(text)) << 0
                                 << QByteArray("written\n");
    // What a sender killed midway leaves on the pipe.
    QTest::addRow("cut frame") << QStringList() << QByteArray::fromStdString(framed(text, 30)) << 1
                               << QByteArray("refused the text arrived incomplete (30 of " +
                                             QByteArray::number(qsizetype(framed(text).size())) +
                                             " bytes); nothing was written\n");
    QTest::addRow("no frame") << QStringList() << QByteArray::fromStdString(text) << 1
                              << QByteArray("refused the text came without its frame; nothing was written\n");
    QTest::addRow("nothing") << QStringList() << QByteArray() << 1
                             << QByteArray("refused no text arrived; nothing was written\n");
    // The header alone is sent, and its 4096 bytes exceed the limit of 1024. The size is judged
    // before the missing text is noticed.
    QTest::addRow("over the limit") << QStringList() << QByteArray::fromStdString(frame_header(4096)) << 1
                                    << QByteArray("too-large 1024\n");
    QTest::addRow("an argument") << QStringList{"0"} << QByteArray::fromStdString(framed(text)) << 2 << QByteArray();
}

// The helper's mode for root's command line: one text on a pipe, written as the server writes what it
// receives, and nothing written from anything but a whole frame.
void ServerTest::oneShotWriteTakesOnlyAWholeFrame()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, code);
    QFETCH(QByteArray, answer);
    test::write_logging_script(dir_->filePath("flush.sh"), flush_log());
    ServerOptions options;
    options.max_message_bytes = 1024;
    options.flush_commands = {{dir_->filePath("flush.sh").toStdString()}};
    int in[2], out[2];
    QCOMPARE(::pipe(in), 0);
    QCOMPARE(::pipe(out), 0);
    const UniqueFd in_read(in[0]), out_read(out[0]);
    UniqueFd in_write(in[1]), out_write(out[1]);
    // The whole input goes into the pipe before anyone reads it. This works because the rows are
    // far smaller than the pipe's buffer; a larger text would block here.
    QCOMPARE(::write(in_write.get(), input.constData(), std::size_t(input.size())), ssize_t(input.size()));
    // Closing the writing end marks the end of the input. While it is open, a reader waiting for
    // more bytes would not return.
    in_write.reset();
    std::vector<std::string> arguments;
    for (const QString& arg : args)
        arguments.push_back(arg.toStdString());

    QCOMPARE(run_one_shot_write(arguments, in_read.get(), out_write.get(), paths_, options), code);
    // With the last writing end closed, the read below returns 0 when no answer was given, instead
    // of waiting.
    out_write.reset();
    char said[256] = {};
    const ssize_t length = ::read(out_read.get(), said, sizeof said - 1);
    // A failed read gives -1, which is raised to 0 so that it compares as an empty answer.
    QCOMPARE(QByteArray(said, std::max<qsizetype>(length, 0)), answer);
    QCOMPARE(test::read_file(hosts_path()),
             code == 0 ? QByteArray("10.1.1.1 one.test\n") : QByteArray("127.0.0.1 localhost\n"));
    // The flush runs only after a write, the same rule as in the server loop.
    QCOMPARE(flush_runs(), code == 0 ? 1 : 0);
}

// Makes a main function with a core application only, so the tests need no display.
QTEST_GUILESS_MAIN(ServerTest)
#include "tst_server.moc"
