// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's side of the helper socket, against stand-in listeners in a temporary folder.

#include "tests/writer/writer_test_support.h"
#include "writer/client/helper_client.h"
#include "writer/client/helper_exchange.h"
#include "writer/protocol/local_socket.h"
#include "writer/protocol/protocol.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <poll.h>

#include <csignal>
#include <future>

using namespace corvane::writer;
using corvane::writer::test::description_of;
using corvane::writer::test::outcome_of;
using corvane::writer::test::SendOutcome;

namespace {

// Checks how HelperClient and HelperExchange behave towards the other end of the socket, using
// listeners the tests open themselves. init() makes a new temporary folder for each test row, so
// no socket file carries over, and a client is built on a path in it together with the uid it
// should expect there. Where the peer has to read or answer while the test thread sends, a
// std::async thread plays it. Cases where nothing may arrive look into the listener's queue
// afterwards. DEADLINE bounds exchanges that should end by themselves; the tests about running out
// of time pass 200 or 300 ms instead.
constexpr std::chrono::milliseconds DEADLINE(10'000);

// Hands out at most `piece` bytes a call, as a packed text hands out one block, and may claim more
// bytes than it holds.
class PieceSource final : public corvane::TextSource {
public:
    // A claim equal to the text's size makes an honest source; a larger one makes a source that
    // runs dry before its announced size.
    PieceSource(std::string text, std::size_t piece, std::size_t claimed)
        : text_(std::move(text)), piece_(piece), claimed_(claimed)
    {}
    // Reports the claim and not text_.size(), so the exchange announces a size the text need not
    // reach.
    std::size_t size() const override { return claimed_; }
    // The bounds check comes first because substr() throws when the offset lies past the end. With
    // 12 bytes and a piece of 5, offsets 0, 5 and 10 give 5, 5 and 2 bytes, and offset 12 gives an
    // empty view.
    std::string_view read_at(std::size_t offset) override
    {
        return offset < text_.size() ? std::string_view(text_).substr(offset, piece_) : std::string_view();
    }

private:
    // Owns the bytes that the views from read_at() point into, so a view stays valid as long as
    // the source lives.
    std::string text_;
    std::size_t piece_;
    std::size_t claimed_;
};

// Runs an exchange to its end on the calling thread, as an event loop would: step() does what it
// can and says what to wait for, and the result is read once it needs nothing more.
SendResult drive(HelperExchange& exchange)
{
    for (HelperExchange::Need need = exchange.step(); need != HelperExchange::Need::nothing; need = exchange.step()) {
        // The descriptor is asked for anew in each round. poll() also reports an error or a
        // hang-up that was not asked for, so a lost peer wakes the loop and step() gets to see it.
        pollfd watched{exchange.fd(), short(need == HelperExchange::Need::readable ? POLLIN : POLLOUT), 0};
        // For retry_later there is nothing to wait on, so step() is called again at once.
        // Otherwise 0 (10 s without readiness) or -1 (poll failed) abandons the exchange; the loop
        // goes on and ends when the next step() needs nothing. The deadline counts for each wait,
        // not for the whole exchange.
        if (need != HelperExchange::Need::retry_later && ::poll(&watched, 1, int(DEADLINE.count())) <= 0)
            exchange.abandon("no progress");
    }
    return exchange.result();
}

}  // namespace

// Qt Test runs the private slots in this order; a slot ending in _data fills the table whose rows
// the slot of the same name runs through.
class HelperClientTest final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void failuresDescribeTheReason_data();
    void failuresDescribeTheReason();
    void helpersAnswerIsPassedOn_data();
    void helpersAnswerIsPassedOn();
    void tooLargeTextIsRefusedBeforeConnecting();
    void silentListenerRunsIntoTheDeadline();
    void busyHelperNeverBlocksTheProbe();
    void listenerOfAnotherUserIsNotTheHelper();
    void sendsWholeTextAndStopWord();
    void textReadInPiecesArrivesWhole_data();
    void textReadInPiecesArrivesWhole();
    void sourceEndingEarlyIsAFailure();
    void vanishedHelperDoesNotKillTheWindow();
    void staleSocketCheck();

private:
    // Just a name inside the folder of the current row; nothing stands there until a test puts it
    // there.
    std::string socket_path() const { return dir_->filePath("corvane_socket").toStdString(); }
    std::unique_ptr<QTemporaryDir> dir_;
};

// With the default action, a write to a closed socket that raises SIGPIPE ends the whole test
// program, so a client that lets the signal through cannot pass unnoticed.
void HelperClientTest::initTestCase()
{
    // The window runs with the default action for SIGPIPE; the client must not depend on ignoring it.
    std::signal(SIGPIPE, SIG_DFL);
}

void HelperClientTest::init()
{
    // Assigning the new folder destroys the previous one together with the sockets and files left
    // in it.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

// This slot runs before init() has made the row's folder, so the descriptions carry the mark
// <path>, which the test replaces with the real path.
void HelperClientTest::failuresDescribeTheReason_data()
{
    QTest::addColumn<QString>("standing");
    QTest::addColumn<QString>("description");
    const QString path = "<path>";
    QTest::addRow("nothing at the path") << "nothing"
                                         << "[Errno 2] No such file or directory";
    QTest::addRow("a plain file") << "file" << path + " is not a socket";
    QTest::addRow("a socket nobody listens on") << "dead socket"
                                                << "[Errno 111] Connection refused";
    QTest::addRow("a link to a live socket") << "link" << path + " is a link, not the helper's socket";
    QTest::addRow("a live socket open to all") << "open socket"
                                               << "the socket " + path + " has mode 0666, not 0600";
    // The file belongs to the running user while the client is told to expect the next uid: run by
    // user 1000, the text says "belongs to user 1000, not to user 1001".
    QTest::addRow("a live socket of another user")
        << "foreign socket"
        << QString("the socket %1 belongs to user %2, not to user %3").arg(path).arg(::getuid()).arg(::getuid() + 1);
}

// The path is checked before anything is sent: nothing reaches a listener that is not the helper's.
void HelperClientTest::failuresDescribeTheReason()
{
    QFETCH(QString, standing);
    QFETCH(QString, description);
    description.replace("<path>", QString::fromStdString(socket_path()));
    UniqueFd live;
    if (standing == "file")
        test::write_file(QString::fromStdString(socket_path()), "not a socket");
    if (standing == "dead socket")
        test::listen_at(socket_path());  // closed at once, leaving the file
    // The listener behind the link is live, so the link itself is the only thing left to object
    // to.
    if (standing == "link") {
        live = test::listen_at(dir_->filePath("other_daemon").toStdString());
        QVERIFY(QFile::link(dir_->filePath("other_daemon"), QString::fromStdString(socket_path())));
    }
    if (standing == "open socket" || standing == "foreign socket")
        live = test::listen_at(socket_path());
    // The mode is changed after listening starts, so this row differs from an acceptable socket in
    // its mode bits alone.
    if (standing == "open socket")
        QCOMPARE(::chmod(socket_path().c_str(), 0666), 0);

    // The client's second argument is the uid expected of the listening process, the third the uid
    // expected to own the socket file. Only the third is off in the foreign row.
    const uid_t owner = standing == "foreign socket" ? ::getuid() + 1 : ::getuid();
    const HelperClient client(socket_path(), ::getuid(), owner);
    QCOMPARE(QString::fromStdString(corvane::error_text(client.probe())), description);
    const SendResult sent = client.send_text("127.0.0.1 a\n", DEADLINE);
    QCOMPARE(outcome_of(sent), SendOutcome::failed);
    QCOMPARE(QString::fromStdString(description_of(sent)), description);
    if (live.valid()) {
        ::fcntl(live.get(), F_SETFL, O_NONBLOCK);
        // A connection that was opened and closed again would still be in the queue and be
        // accepted here. The listener is made non-blocking first, since accept() on an empty queue
        // would otherwise hang.
        QVERIFY(::accept(live.get(), nullptr, nullptr) < 0);  // nobody connected
    }
}

void HelperClientTest::helpersAnswerIsPassedOn_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("description");
    QTest::addRow("written") << QByteArray("written\n") << int(SendOutcome::written) << QString();
    QTest::addRow("refused") << QByteArray("refused refusing to write /etc/hosts: it is a link\n")
                             << int(SendOutcome::refused) << "refusing to write /etc/hosts: it is a link";
    // The 12 is the length of the text sent; the 1024 is taken from the answer line, not from
    // MAX_MESSAGE_BYTES.
    QTest::addRow("too large") << QByteArray("too-large 1024\n") << int(SendOutcome::refused)
                               << "the hosts text is 12 bytes; the helper takes at most 1024 bytes (1 KiB)";
    QTest::addRow("no answer") << QByteArray() << int(SendOutcome::failed)
                               << "the helper closed the connection without an answer";
    QTest::addRow("gibberish") << QByteArray("ok\n") << int(SendOutcome::failed)
                               << "the helper's answer was not understood";
}

void HelperClientTest::helpersAnswerIsPassedOn()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, outcome);
    QFETCH(QString, description);
    const UniqueFd listener = test::listen_at(socket_path());
    // send_text() waits for the answer, so the peer needs its own thread. The future is declared
    // after the listener and so destroyed first; its destructor waits for the thread, which keeps
    // the descriptor open while it is in use, even when a check fails early.
    auto received =
        std::async(std::launch::async, [&] { return test::accept_and_read(listener.get(), answer.toStdString()); });
    const SendResult sent = HelperClient(socket_path(), ::getuid()).send_text("127.0.0.1 a\n", DEADLINE);
    QCOMPARE(received.get(), QByteArray("127.0.0.1 a\n"));
    QCOMPARE(int(outcome_of(sent)), outcome);
    QCOMPARE(QString::fromStdString(description_of(sent)), description);
}

void HelperClientTest::tooLargeTextIsRefusedBeforeConnecting()
{
    const UniqueFd listener = test::listen_at(socket_path());
    // One byte over the limit: 64 * 1024 * 1024 is 67108864, and the text has 67108865 bytes.
    const SendResult sent =
        HelperClient(socket_path(), ::getuid()).send_text(std::string(MAX_MESSAGE_BYTES + 1, 'x'), DEADLINE);
    QCOMPARE(outcome_of(sent), SendOutcome::refused);
    QCOMPARE(QString::fromStdString(description_of(sent)),
             QString("the hosts text is 67108865 bytes; the helper takes at most 67108864 bytes (64 MiB)"));
    ::fcntl(listener.get(), F_SETFL, O_NONBLOCK);
    QVERIFY(::accept(listener.get(), nullptr, nullptr) < 0);
}

void HelperClientTest::silentListenerRunsIntoTheDeadline()
{
    // The kernel completes connections into the listen queue although nobody accepts them, so the
    // client gets as far as waiting for an answer.
    const UniqueFd listener = test::listen_at(socket_path());
    const SendResult sent =
        HelperClient(socket_path(), ::getuid()).send_text("127.0.0.1 a\n", std::chrono::milliseconds(300));
    QCOMPARE(outcome_of(sent), SendOutcome::failed);
    QCOMPARE(QString::fromStdString(description_of(sent)),
             QString("the background helper did not answer within 0.30 s"));
}

// A helper stuck on an earlier connection fills its queue; the window must not hang in connect().
void HelperClientTest::busyHelperNeverBlocksTheProbe()
{
    UniqueFd listener;
    QCOMPARE(open_stream_socket(listener), 0);
    QCOMPARE(bind_stream_socket(listener.get(), socket_path()), 0);
    // The mode bind() gives the file depends on the umask, and the client turns down a socket that
    // is not 0600.
    QCOMPARE(::chmod(socket_path().c_str(), 0600), 0);
    // A backlog of 0 keeps the queue as short as possible; the loop below then fills it until a
    // connect is refused.
    QCOMPARE(::listen(listener.get(), 0), 0);
    std::vector<UniqueFd> queued;
    for (int i = 0; i < 8; ++i) {
        UniqueFd connection;
        if (connect_stream_socket_nonblocking(socket_path(), connection) != 0)
            break;
        queued.push_back(std::move(connection));
    }
    const HelperClient client(socket_path(), ::getuid());
    QElapsedTimer timer;
    timer.start();
    // The same full queue shows in two ways: probe() reports it as busy, while send_text() uses up
    // its 300 ms and names the deadline.
    QCOMPARE(QString::fromStdString(corvane::error_text(client.probe())), QString("the background helper is busy"));
    const SendResult sent = client.send_text("127.0.0.1 a\n", std::chrono::milliseconds(300));
    QCOMPARE(QString::fromStdString(description_of(sent)),
             QString("the background helper did not answer within 0.30 s"));
    client.send_stop(std::chrono::milliseconds(200));
    // The two deadlines add up to half a second; 5 s leaves room for a slow machine and still
    // catches a connect() that blocks.
    QVERIFY(timer.elapsed() < 5000);
}

void HelperClientTest::listenerOfAnotherUserIsNotTheHelper()
{
    const UniqueFd listener = test::listen_at(socket_path());
    QVERIFY(listener.valid());
    const uid_t listener_uid = ::getuid();
    // The listening process is this test itself, so expecting the next uid makes it a stranger
    // although the path and the file pass.
    const HelperClient client(socket_path(), listener_uid + 1);

    const QString expected = QString("the socket %1 belongs to a process of user %2, not the helper")
                                 .arg(QString::fromStdString(socket_path()))
                                 .arg(listener_uid);
    QCOMPARE(QString::fromStdString(corvane::error_text(client.probe())), expected);
    QCOMPARE(QString::fromStdString(description_of(client.send_text("127.0.0.1 secret\n", DEADLINE))), expected);
    // Here the client does connect before it can tell who is listening. probe() and send_text()
    // each left one connection in the queue, and both must have ended without a byte.
    QCOMPARE(test::accept_and_read(listener.get()), QByteArray());
    QCOMPARE(test::accept_and_read(listener.get()), QByteArray());
}

void HelperClientTest::sendsWholeTextAndStopWord()
{
    const UniqueFd listener = test::listen_at(socket_path());
    QVERIFY(listener.valid());
    const HelperClient client(socket_path(), ::getuid());

    std::string text;
    // The loop ends a little past 3 MiB, more than a socket usually buffers, so the text goes out
    // in many writes. The multi-byte characters make the byte count differ from the character
    // count.
    for (int i = 0; text.size() < 3 * 1024 * 1024; ++i)
        text += "10.0.0." + std::to_string(i % 250) + " host" + std::to_string(i) + ".例子.test 🚀\n";
    auto received = std::async(std::launch::async, [&] { return test::accept_and_read(listener.get()); });
    const SendResult sent = client.send_text(text, DEADLINE);
    QVERIFY2(sent.has_value(), description_of(sent).c_str());
    QCOMPARE(received.get(), QByteArray::fromStdString(text));

    QVERIFY(client.probe().has_value());
    QCOMPARE(test::accept_and_read(listener.get()), QByteArray());

    // Nobody reads until send_stop() has returned, so it must get by without an answer.
    client.send_stop();
    QCOMPARE(test::accept_and_read(listener.get()), QByteArray(STOP_WORD.data(), STOP_WORD.size()));
}

void HelperClientTest::textReadInPiecesArrivesWhole_data()
{
    QTest::addColumn<int>("piece");
    QTest::addRow("a byte at a time") << 1;
    QTest::addRow("odd pieces") << 7;
    QTest::addRow("pieces larger than the socket takes") << 256 * 1024;
}

// Short writes land anywhere in a piece; the next send resumes from the source at that offset.
void HelperClientTest::textReadInPiecesArrivesWhole()
{
    QFETCH(int, piece);
    const UniqueFd listener = test::listen_at(socket_path());
    QVERIFY(listener.valid());
    const HelperClient client(socket_path(), ::getuid());
    std::string text;
    // One byte a piece costs at least one read for each byte, so that row makes do with 64 KiB
    // instead of 1 MiB.
    for (int i = 0; text.size() < (piece == 1 ? 64 * 1024 : 1024 * 1024); ++i)
        text += "10.0.0." + std::to_string(i % 250) + " host" + std::to_string(i) + ".test\n";

    auto received = std::async(std::launch::async, [&] { return test::accept_and_read(listener.get()); });
    HelperExchange exchange(client, std::make_unique<PieceSource>(text, std::size_t(piece), text.size()));
    const SendResult sent = drive(exchange);
    QVERIFY2(sent.has_value(), description_of(sent).c_str());
    QCOMPARE(received.get(), QByteArray::fromStdString(text));
}

// A source that runs dry before its announced size never sends a frame the helper would wait on.
void HelperClientTest::sourceEndingEarlyIsAFailure()
{
    const UniqueFd listener = test::listen_at(socket_path());
    QVERIFY(listener.valid());
    const HelperClient client(socket_path(), ::getuid());
    auto received = std::async(std::launch::async, [&] { return test::accept_and_read(listener.get()); });
    // The source holds 12 bytes and claims 100: reads at 0, 5 and 10 give text, and the read at 12
    // comes back empty with 88 bytes still owed.
    HelperExchange exchange(client, std::make_unique<PieceSource>("127.0.0.1 a\n", 5, 100));
    const SendResult sent = drive(exchange);
    QCOMPARE(outcome_of(sent), SendOutcome::failed);
    QCOMPARE(description_of(sent), std::string("the hosts text ended before its announced size"));
    QVERIFY(!received.get().contains("CORVANE-END"));
}

// The helper drops a connection it will not read (over-size, stalled); the window sees an error.
void HelperClientTest::vanishedHelperDoesNotKillTheWindow()
{
    const UniqueFd listener = test::listen_at(socket_path());
    QVERIFY(listener.valid());
    // The accepted descriptor is a temporary, closed at the end of the statement without reading
    // anything. 16 MiB do not fit into the socket's buffer, so the client is still sending when
    // that happens.
    auto dropper = std::async(std::launch::async, [&] { UniqueFd(::accept(listener.get(), nullptr, nullptr)); });
    const HelperClient client(socket_path(), ::getuid());
    const SendResult sent = client.send_text(std::string(16 * 1024 * 1024, 'x'), DEADLINE);
    dropper.get();
    QCOMPARE(outcome_of(sent), SendOutcome::failed);
    // Which error comes depends on timing: Linux reports a reset when the peer closes with unread
    // bytes, and a broken pipe when the write meets a closed socket.
    QVERIFY2(description_of(sent) == "[Errno 32] Broken pipe" ||
                 description_of(sent) == "[Errno 104] Connection reset by peer",
             description_of(sent).c_str());
}

void HelperClientTest::staleSocketCheck()
{
    const QString path = QString::fromStdString(socket_path());
    const HelperClient client(socket_path(), ::getuid());

    client.clear_stale_socket();  // nothing there: nothing happens
    QVERIFY(!QFile::exists(path));

    // The returned descriptor is dropped at once, which closes the listener but leaves its file: a
    // stale socket.
    test::listen_at(socket_path());
    QVERIFY(QFile::exists(path));
    client.clear_stale_socket();
    QVERIFY(!QFile::exists(path));

    // This listener is held to the end of the test, so the same call must now leave the file
    // alone, and the probe shows that it still takes connections.
    const UniqueFd live = test::listen_at(socket_path());
    client.clear_stale_socket();
    QVERIFY(QFile::exists(path));
    QVERIFY(client.probe().has_value());
}

QTEST_GUILESS_MAIN(HelperClientTest)
#include "tst_helper_client.moc"
