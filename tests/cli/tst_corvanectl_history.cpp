// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// corvanectl on a history that something else has changed: flipped bits, a version file copied over
// another number, an index set back, sizes declared to exhaust memory, a FIFO or a link where a file
// belongs, a lock held, leftovers of a killed run, and, as root, a folder whose owner swaps it for a
// link. corvanectl runs as a separate process with a throw-away HOME and at most 1 GiB of address
// space; the verbs that write /etc/hosts run only as root, inside a private mount namespace.

#include "core/base/constants.h"
#include "core/history/history_store.h"
#include "core/store/profile.h"
#include "core/store/profile_store.h"
#include "tests/support/private_namespace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

using namespace corvane;

namespace {

constexpr const char* NAMESPACE_MARK = "CORVANE_CLI_HISTORY_TEST_NAMESPACE";
const QString HOSTS = QString::fromUtf8(HOSTS_FILE.data(), HOSTS_FILE.size());
// Serves as the /etc/hosts of the private namespace, as init()'s reset value and as the kept
// original. flip_localhost() needs the word "localhost" in it, and original_of_2_64_bytes() looks
// for its length, 20 + 18 = 38 bytes, in the index.
const QByteArray ORIGINAL_HOSTS = "127.0.0.1 localhost\n10.0.0.9 web.test\n";
// The other user of the machine, in the tests that need one: no account has this uid.
constexpr uid_t OTHER_USER = 4242;

// Empty when the private namespace was entered, otherwise the reason it was not. main() sets it
// before any test runs; init() and NEED_NAMESPACE() rely on it to keep away from the machine's
// real /etc/hosts.
QString namespace_problem;

// A macro rather than a function because QSKIP returns from the function it stands in: inside a
// helper it would leave only the helper, and the test would go on to write /etc/hosts.
#define NEED_NAMESPACE()                                                                                               \
    do {                                                                                                               \
        if (!namespace_problem.isEmpty())                                                                              \
            QSKIP(qPrintable("writes /etc/hosts: " + namespace_problem));                                              \
    } while (false)

using Damage = std::function<void(const QString& history)>;

// A file that cannot be opened reads as "<missing>", so a comparison tells it apart from an empty
// file.
QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A failed check here returns only from this helper. The test is marked as failed but its body
// goes on, unless the caller asks QTest::currentTestFailed().
void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Replaces the first occurrence only. The text must be present: if the index were ever written
// with other spacing, the test fails here instead of running on undamaged data.
void replace_in_file(const QString& path, const QByteArray& from, const QByteArray& to)
{
    QByteArray bytes = read_file(path);
    QVERIFY2(bytes.contains(from), from.constData());
    bytes.replace(bytes.indexOf(from), from.size(), to);
    write_file(path, bytes);
}

// Gives the bytes of the value in the machine's own order. The argument's type sets the width, so
// callers must pass exactly the integer type the field has in the file.
template <typename T>
QByteArray raw(T value)
{
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
}

// A version file in the format of older copies that declares pieces of the given sizes, each
// `stored` bytes long right after the manifest, followed by `stored` bytes of nothing in particular.
QByteArray file_declaring(std::uint64_t number, std::uint64_t text_size, const QList<std::uint32_t>& pieces,
                          std::uint32_t stored)
{
    QByteArray file = "CORVHIS1" + raw<std::uint64_t>(text_size) + raw<std::uint64_t>(pieces.size());
    // The header takes 8 + 8 + 8 = 24 bytes and each manifest entry 16 + 8 + 8 + 4 + 4 = 40. Ten
    // pieces put the data at 24 + 400 = 424; with 32 stored bytes the file is 456 bytes long.
    const std::uint64_t offset = 24 + 40 * std::uint64_t(pieces.size());
    // All entries point at the same offset, so the pieces share one run of stored bytes and the
    // file stays tiny whatever sizes it declares.
    for (std::uint32_t size : pieces)
        file += QByteArray(16, '\x5A') + raw(number) + raw(offset) + raw(stored) + raw(size);
    return file + QByteArray(int(stored), '\x28');
}

// Turns the kept original's "localhost" into "locahhost": one bit.
void flip_localhost(const QString& history)
{
    QByteArray bytes = read_file(history + "/original.zst");
    // Searches the stored file directly, which works only while the compressed form still holds
    // this short text literally. The check below fails the test if it does not.
    const qsizetype at = bytes.indexOf("localhost");
    QVERIFY(at >= 0);
    // Offset 3 is the 'a', 0x61; XOR with 0x04 makes it 0x65, 'e'. The length stays the same, so a
    // size check alone cannot notice the change.
    bytes[at + 3] = char(bytes[at + 3] ^ 0x04);
    write_file(history + "/original.zst", bytes);
}

// Changes the declared size from 38 to 2^64-1, the largest 64-bit value, where adding even one
// byte wraps round to 0. The stored original itself stays intact.
void original_of_2_64_bytes(const QString& history)
{
    replace_in_file(history + "/index.json", "\"size\": " + QByteArray::number(ORIGINAL_HOSTS.size()),
                    "\"size\": 18446744073709551615");
}

struct Run {
    // Stays -1 when the process did not start or did not finish in time, and is -2 when it
    // crashed, so neither can pass for an exit code the tests expect.
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// The other user, swapping the history's versions folder with a link as fast as it can until killed.
pid_t start_swapping_as_other_user(const std::string& history)
{
#ifdef __linux__
    // Both paths are built before the fork, which leaves the child with nothing but system calls
    // to make.
    const std::string versions = history + "/versions";
    const std::string swap = history + "/swap";
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    // The group goes first: once the user id is no longer root's, the process may not change its
    // group any more. Setting the real, effective and saved ids together leaves no way back to
    // root.
    if (::setresgid(OTHER_USER, OTHER_USER, OTHER_USER) != 0 || ::setresuid(OTHER_USER, OTHER_USER, OTHER_USER) != 0)
        ::_exit(1);
    // RENAME_EXCHANGE swaps the two names in one step, so "versions" always exists, either as the
    // folder or as the link. A failed exchange is simply tried again.
    for (;;)
        ::renameat2(AT_FDCWD, versions.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE);
#else
    (void)history;
    return -1;  // the private namespace these tests need is Linux's alone
#endif
}

}  // namespace

// Lets QTest::addColumn and QFETCH carry a Damage. It specializes a Qt template, so it has to
// stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Damage)

class CorvanectlHistoryTest final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and again before every data row, so no damage
    // carries over from one row to the next.
    void init();
    void cleanup();

    void damagedHistoryIsReportedNeverShown_data();
    void damagedHistoryIsReportedNeverShown();
    void damagedOriginalIsNeverRestored_data();
    void damagedOriginalIsNeverRestored();
    void versionCopiedOverAnotherIsNeverRestored();
    void indexSetBackNeverWritesOverAVersion();
    void historyIndexAsAFifoNeverHoldsUpAWrite();
    void heldHistoryLockIsNamedAsSuch();
    void leftoversOfAKilledRunGoAtTheNextStart();
    void rootNeverWorksInAHistoryItsOwnerCanSwap();

private:
    Run run(const QStringList& args);
    // Must name the folder corvanectl derives from HOME, which holds only because run() sets HOME
    // to home_ and removes XDG_DATA_HOME.
    QString data_folder() const { return home_->filePath(".local/share/Corvane"); }
    QString history() const { return data_folder() + "/history"; }
    // The numbers in the order corvanectl lists them, which the tests expect to be newest first
    // with a 0 at the end. An entry without an integer number also reads as 0.
    QList<int> history_numbers();

    std::unique_ptr<QTemporaryDir> home_;
};

void CorvanectlHistoryTest::init()
{
    home_ = std::make_unique<QTemporaryDir>();
    QVERIFY(home_->isValid());
    QDir().mkpath(data_folder());
    Profile dev = make_profile("Dev", "10.0.0.1 api.test\n");
    Profile staging = make_profile("Staging", "10.0.0.2 cdn.test\n");
    QVERIFY(ProfileStore((data_folder() + "/data.json").toStdString()).save({dev, staging}).has_value());
    // Without the private namespace this path is the machine's real hosts file, so it is left
    // alone.
    if (namespace_problem.isEmpty())
        write_file(HOSTS, ORIGINAL_HOSTS);
}

void CorvanectlHistoryTest::cleanup()
{
    home_.reset();
}

Run CorvanectlHistoryTest::run(const QStringList& args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home_->path());
    // XDG_DATA_HOME takes precedence over HOME for data files; left set, it would lead corvanectl
    // to the developer's own profiles and history.
    env.remove("XDG_DATA_HOME");
    process.setProcessEnvironment(env);
    // A size read on trust would take more than this, and fail as it would on a smaller machine.
    // AddressSanitizer reserves far more address space than that, so a sanitizer build goes without it.
    process.setChildProcessModifier([] {
#ifndef __SANITIZE_ADDRESS__
        // The soft and the hard limit are both 1 GiB. They are set in the child before it executes
        // corvanectl and survive the exec, while the test process keeps its own limits.
        const rlimit limit{rlim_t(1) << 30, rlim_t(1) << 30};
        ::setrlimit(RLIMIT_AS, &limit);
#endif
    });
    process.start(CORVANECTL_EXECUTABLE, args);
    Run result;
    if (!process.waitForStarted(10000))
        return result;
    // Closes standard input, so that a question put to the user meets end of file instead of
    // waiting for an answer.
    process.closeWriteChannel();
    // A corvanectl stuck on a FIFO ends up here: it is killed, code stays -1 and err carries the
    // reason, so the test fails instead of hanging.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        result.err = "corvanectl did not finish within 30 s";
        return result;
    }
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QList<int> CorvanectlHistoryTest::history_numbers()
{
    QList<int> numbers;
    // If the run fails or prints no JSON array, the list comes back empty and differs from every
    // list the tests expect.
    const Run listed = run({"history", "--json"});
    for (const QJsonValue& entry : QJsonDocument::fromJson(listed.out).array())
        numbers << entry.toObject().value("number").toInt();
    return numbers;
}

// A history as corvanectl keeps it, damaged, then read: one line names what is wrong, exit 1, and
// nothing of the text is printed.
void CorvanectlHistoryTest::damagedHistoryIsReportedNeverShown_data()
{
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected");
    // Taking the damage as a Damage parameter turns lambdas and plain functions into the column's
    // declared type, which Qt Test requires of each value.
    auto row = [](const char* name, Damage damage, QStringList args, const char* expected) {
        QTest::newRow(name) << damage << args << QString::fromUtf8(expected);
    };
    // The copied file is intact in itself; only the number it carries disagrees with its name.
    row(
        "version file copied over another number",
        [](const QString& history) { write_file(history + "/versions/1", read_file(history + "/versions/2")); },
        {"history", "show", "1"}, "the kept version 1 is damaged: its file holds version 2: '");
    row(
        "ten pieces of 4 GiB declared in 456 bytes",
        [](const QString& history) {
            // The ULL suffix keeps the product in 64 bits: 10 * 4294967295 = 42949672950, the
            // figure in the expected message. The parentheses after QList make ten equal elements.
            write_file(history + "/versions/2",
                       file_declaring(2, 10ULL * 0xFFFFFFFFULL, QList<std::uint32_t>(10, 0xFFFFFFFFU), 32));
        },
        {"history", "show", "2"}, "the kept version 2 is damaged: it declares a text of 42949672950 bytes");
    row(
        "a piece of 1 GiB declared in 96 bytes",
        [](const QString& history) {
            // The braces make a list of one piece of 1073741824 bytes, not a list of that many
            // pieces. That one piece equals the whole address space run() allows. The file is 24 +
            // 40 + 32 = 96 bytes long.
            write_file(history + "/versions/2", file_declaring(2, 1U << 30, {1U << 30}, 32));
        },
        {"history", "show", "2"}, "the kept version 2 is damaged: it declares a text of 1073741824 bytes");
    row("original with one flipped bit", flip_localhost, {"history", "show", "original"},
        "the kept original is damaged: its text does not match its hash: '");
    row("original of 2^64-1 bytes", original_of_2_64_bytes, {"history", "show", "original"},
        "the kept original is damaged: the history index gives it 18446744073709551615 bytes");
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here; a plain
    // open would run into the 30 s limit.
    row(
        "index.json is a FIFO",
        [](const QString& history) {
            QVERIFY(QFile::remove(history + "/index.json"));
            QCOMPARE(::mkfifo(qPrintable(history + "/index.json"), 0600), 0);
        },
        {"history"}, "index.json' is not a regular file");
    // /dev/zero never reaches an end, so reading it whole would go on until memory ran out.
    row(
        "index.json is a link to /dev/zero",
        [](const QString& history) {
            QVERIFY(QFile::remove(history + "/index.json"));
            QCOMPARE(::symlink("/dev/zero", qPrintable(history + "/index.json")), 0);
        },
        {"history"}, "index.json' is a link: the history is never read or kept through a link");
    row(
        "version file is a FIFO",
        [](const QString& history) {
            QVERIFY(QFile::remove(history + "/versions/1"));
            QCOMPARE(::mkfifo(qPrintable(history + "/versions/1"), 0600), 0);
        },
        {"history", "show", "1"}, "versions/1' is not a regular file");
}

void CorvanectlHistoryTest::damagedHistoryIsReportedNeverShown()
{
    QFETCH(Damage, damage);
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    // Builds the history in this process through HistoryStore, without touching /etc/hosts, so
    // these rows need neither root nor the namespace. The two records become versions 1 and 2.
    history::HistoryStore store(history().toStdString());
    QVERIFY(store.keep_original_bytes(ORIGINAL_HOSTS.toStdString(), 1'700'000'000));
    QVERIFY(store.record("10.0.0.1 api.test\n", "Enabled Dev", 1'700'000'100, nullptr));
    QVERIFY(store.record("10.0.0.2 web.test\n", "Enabled Staging", 1'700'000'200, nullptr));
    damage(history());
    // A check that fails inside the damage function returns only from there; without this the test
    // would go on to read a history that was never damaged as intended.
    if (QTest::currentTestFailed())
        return;

    const Run result = run(args);
    QCOMPARE(result.code, 1);
    QCOMPARE(result.out, QByteArray());
    QVERIFY2(result.err.startsWith("corvanectl: ") && result.err.count('\n') == 1, result.err.constData());
    QVERIFY2(QString::fromUtf8(result.err).contains(expected), result.err.constData());
}

void CorvanectlHistoryTest::damagedOriginalIsNeverRestored_data()
{
    QTest::addColumn<Damage>("damage");
    // The explicit Damage matters: a bare function name would be a function pointer, not the type
    // the column declares.
    QTest::newRow("one flipped bit") << Damage(flip_localhost);
    QTest::newRow("2^64-1 bytes") << Damage(original_of_2_64_bytes);
}

void CorvanectlHistoryTest::damagedOriginalIsNeverRestored()
{
    NEED_NAMESPACE();
    QFETCH(Damage, damage);
    QCOMPARE(run({"enable", "Dev"}).code, 0);
    damage(history());
    // Taken after the damage and before the restore, so the comparisons below show exactly what
    // the refused restore changed.
    const QByteArray hosts_before = read_file(HOSTS);
    const QByteArray store_before = read_file(data_folder() + "/data.json");

    const Run restored = run({"restore", "original", "--yes"});
    QCOMPARE(restored.code, 1);
    QVERIFY2(restored.err.startsWith("corvanectl: the kept original is damaged: "), restored.err.constData());
    QCOMPARE(read_file(HOSTS), hosts_before);
    QCOMPARE(read_file(data_folder() + "/data.json"), store_before);
    // The list still ends at version 1: a refused restore must not record a new version either.
    QCOMPARE(history_numbers(), (QList<int>{1, 0}));
}

void CorvanectlHistoryTest::versionCopiedOverAnotherIsNeverRestored()
{
    NEED_NAMESPACE();
    QCOMPARE(run({"enable", "Dev"}).code, 0);      // 1: Dev
    QCOMPARE(run({"enable", "Staging"}).code, 0);  // 2: Dev and Staging
    QCOMPARE(run({"disable", "Dev"}).code, 0);     // 3: Staging
    // Both files are valid versions, but they differ in content: restoring 2 from this copy would
    // bring back Staging alone instead of Dev and Staging.
    write_file(history() + "/versions/2", read_file(history() + "/versions/3"));
    const QByteArray hosts_before = read_file(HOSTS);
    const QByteArray store_before = read_file(data_folder() + "/data.json");

    const Run restored = run({"restore", "2", "--yes"});
    QCOMPARE(restored.code, 1);
    QVERIFY2(restored.err.startsWith("corvanectl: the kept version 2 is damaged: its file holds version 3: '"),
             restored.err.constData());
    QCOMPARE(read_file(HOSTS), hosts_before);
    QCOMPARE(read_file(data_folder() + "/data.json"), store_before);
}

void CorvanectlHistoryTest::indexSetBackNeverWritesOverAVersion()
{
    NEED_NAMESPACE();
    QCOMPARE(run({"enable", "Dev"}).code, 0);
    QCOMPARE(run({"enable", "Staging"}).code, 0);
    const QByteArray second = read_file(HOSTS);
    // The index now offers 2 as the next free number although versions/2 exists. The following
    // write has to notice the file and take 3.
    replace_in_file(history() + "/index.json", "\"next\": 3", "\"next\": 2");

    QCOMPARE(run({"disable", "Dev"}).code, 0);
    QCOMPARE(history_numbers(), (QList<int>{3, 2, 1, 0}));
    QCOMPARE(run({"history", "show", "2"}).out, second);
    QCOMPARE(run({"history", "show", "3"}).out, read_file(HOSTS));
}

// The write goes on and says why its version was not kept; nothing waits on the FIFO.
void CorvanectlHistoryTest::historyIndexAsAFifoNeverHoldsUpAWrite()
{
    NEED_NAMESPACE();
    QCOMPARE(run({"enable", "Dev"}).code, 0);
    QVERIFY(QFile::remove(history() + "/index.json"));
    QCOMPARE(::mkfifo(qPrintable(history() + "/index.json"), 0600), 0);

    const Run enabled = run({"enable", "Staging"});
    QCOMPARE(enabled.code, 0);
    // Exit code 0 alone would not prove the write happened, so the new profile's line is looked
    // for in the hosts file itself.
    QVERIFY(read_file(HOSTS).contains("10.0.0.2 cdn.test"));
    QVERIFY2(enabled.err.contains("index.json' is not a regular file"), enabled.err.constData());
    const Run listed = run({"list"});
    QCOMPARE(listed.code, 0);
}

void CorvanectlHistoryTest::heldHistoryLockIsNamedAsSuch()
{
    NEED_NAMESPACE();
    QCOMPARE(run({"enable", "Dev"}).code, 0);
    // Opened without O_CREAT: the lock file must already be there from the enable above, at the
    // path corvanectl itself uses.
    const int fd = ::open(qPrintable(history() + "/index.json.lock"), O_RDWR | O_CLOEXEC);
    QVERIFY(fd >= 0);
    // A flock belongs to the open file, so corvanectl's own open of the same path conflicts with
    // it. LOCK_NB makes the test fail rather than wait if the lock is already taken.
    QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const Run enabled = run({"enable", "Staging"});
    ::close(fd);
    QCOMPARE(enabled.code, 0);
    QVERIFY2(enabled.err.contains(": the history of /etc/hosts is locked by another program (" + history().toUtf8() +
                                  "/index.json.lock)\n"),
             enabled.err.constData());
    // The profile store is not what is locked, so the message must not send the user there.
    QVERIFY2(!enabled.err.contains("profile store"), enabled.err.constData());
}

void CorvanectlHistoryTest::leftoversOfAKilledRunGoAtTheNextStart()
{
    history::HistoryStore store(history().toStdString());
    QVERIFY(store.record("10.0.0.1 api.test\n", "Enabled Dev", 1, nullptr));
    const QStringList leftovers = {"/versions/2.tmp-31337", "/index.json.tmp-31337"};
    for (const QString& name : leftovers)
        write_file(history() + name, "half a file");

    // "list" does not ask for the history at all, so this shows that an ordinary start is enough
    // to clear the leftovers.
    QCOMPARE(run({"list"}).code, 0);
    for (const QString& name : leftovers)
        QVERIFY2(!QFile::exists(history() + name), qPrintable(name));
    // The cleaning must stop at the temporary files: the finished version 1 still reads back
    // whole.
    QCOMPARE(run({"history", "show", "1"}).out, QByteArray("10.0.0.1 api.test\n"));
}

// Root (with the user's HOME kept) records into a history that belongs to another user, who swaps
// its versions folder with a link to a folder of root's as fast as it can: nothing there is removed,
// and nothing in the user's history becomes root's.
void CorvanectlHistoryTest::rootNeverWorksInAHistoryItsOwnerCanSwap()
{
    NEED_NAMESPACE();
    history::HistoryStore store(history().toStdString());
    QVERIFY(store.record("10.0.0.1 api.test\n", "Enabled Dev", 1, nullptr));
    const std::string bait = "/tmp/root-only";
    std::filesystem::create_directories(bait);
    // "7" and "8.tmp-1" are shaped like a version file and a leftover of one, the names a write or
    // a cleanup in the versions folder would touch if it followed the link.
    const QStringList bait_names = {"passwd", "shadow", "sudoers", "7", "8.tmp-1"};
    for (const QString& name : bait_names)
        write_file(QString::fromStdString(bait) + "/" + name, "root's own\n");
    QCOMPARE(::symlink(bait.c_str(), qPrintable(history() + "/swap")), 0);
    // lchown changes the link itself, not the bait folder behind it, and the iterator does not
    // descend into linked folders, so the bait stays root's.
    for (const auto& item : std::filesystem::recursive_directory_iterator(home_->path().toStdString()))
        QCOMPARE(::lchown(item.path().c_str(), OTHER_USER, OTHER_USER), 0);
    // The iterator yields only what lies inside the folder, so the home folder itself needs its
    // own call.
    QCOMPARE(::chown(qPrintable(home_->path()), OTHER_USER, OTHER_USER), 0);

    const pid_t swapper = start_swapping_as_other_user(history().toStdString());
    QVERIFY(swapper > 0);
    // The exit codes are not checked because each run may meet the folder or the link. Eight
    // writes after version 1 reach numbers 2 to 9 if each is recorded, which takes in the bait's 7
    // and 8.
    for (int i = 0; i < 4; ++i) {
        run({"enable", "Dev"});
        run({"disable", "Dev"});
    }
    ::kill(swapper, SIGKILL);
    ::waitpid(swapper, nullptr, 0);

    for (const QString& name : bait_names)
        QCOMPARE(read_file(QString::fromStdString(bait) + "/" + name), QByteArray("root's own\n"));
    // Runs only after the swapper has been killed and waited for, so the names hold still. It may
    // have stopped with either name on the link.
    for (const auto& item : std::filesystem::recursive_directory_iterator(history().toStdString())) {
        struct stat info {};
        // lstat looks at the link's own owner; stat would report the bait folder, which is root's,
        // and fail the check below.
        QCOMPARE(::lstat(item.path().c_str(), &info), 0);
        QVERIFY2(info.st_uid == OTHER_USER, item.path().c_str());
    }
}

int main(int argc, char** argv)
{
    // Has to come before the tests, since init() and NEED_NAMESPACE() decide by its result whether
    // /etc/hosts may be written.
    namespace_problem = QString::fromStdString(
        corvane::test::enter_private_namespace(argv, NAMESPACE_MARK, ORIGINAL_HOSTS.toStdString()));
    QCoreApplication app(argc, argv);
    CorvanectlHistoryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_corvanectl_history.moc"
