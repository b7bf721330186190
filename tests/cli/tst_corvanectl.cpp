// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// corvanectl as users and scripts run it: a separate process on a throw-away store (HOME points at
// a temporary folder). The verbs that write /etc/hosts run only as root, inside a private mount
// namespace where /tmp is a fresh tmpfs and /etc/hosts a throw-away file; otherwise they are skipped.

#include "core/base/constants.h"
#include "core/history/history_store.h"
#include "core/hosts/hosts_document.h"
#include "core/store/profile.h"
#include "core/store/profile_store.h"
#include "tests/support/private_namespace.h"
#include "writer/protocol/local_socket.h"
#include "writer/server/message_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/fanotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvane;

namespace {

// Runs corvanectl as a child process and compares its exit code, its output, the store file,
// /etc/hosts and the history with what is expected. main() first tries to enter the private
// namespace and keeps the reason in namespace_problem if that failed; tests that need to write
// /etc/hosts then skip themselves. Before each test and each data row init() makes a new home with
// the four profiles of fixture(), all off, and inside the namespace puts ORIGINAL_HOSTS back.
// Tests then go through run() and read the files again after each command, since the commands
// leave their results only there.
constexpr const char* NAMESPACE_MARK = "CORVANE_CLI_TEST_NAMESPACE";
const QString HOSTS = QString::fromUtf8(HOSTS_FILE.data(), HOSTS_FILE.size());
// web.test stands here and in STAGING_CONTENT, so switching Staging on meets a conflict even while
// no other profile is on.
const QByteArray ORIGINAL_HOSTS = "127.0.0.1 localhost\n10.0.0.9 web.test\n";

// Fixed ids let a test compare whole stores and name a profile in a command. The two twins share
// one name, so a command can tell them apart only by id.
const char* const DEV_ID = "11111111-1111-4111-8111-111111111111";
const char* const STAGING_ID = "22222222-2222-4222-8222-222222222222";
const char* const TWIN_A_ID = "33333333-3333-4333-8333-333333333333";
const char* const TWIN_B_ID = "44444444-4444-4444-8444-444444444444";
// Chinese text, a carriage return and no final line feed: show must give it back byte for byte.
const std::string DEV_CONTENT = "# 开发\n10.0.0.1 api.test\r\n10.0.0.3 cdn.test";
// api.test is also in DEV_CONTENT and web.test also in ORIGINAL_HOSTS: this one line conflicts
// with a profile and with the base text at once.
const std::string STAGING_CONTENT = "10.0.0.2 api.test web.test\n";

// Set once in main(), before the first test. Empty means that HOSTS is the throw-away file;
// otherwise it holds the reason that NEED_NAMESPACE() prints when it skips.
QString namespace_problem;

// A macro, since QSKIP must return from the test function itself: these tests write /etc/hosts.
#define NEED_NAMESPACE()                                                                                               \
    do {                                                                                                               \
        if (!namespace_problem.isEmpty())                                                                              \
            QSKIP(qPrintable("writes /etc/hosts: " + namespace_problem));                                              \
    } while (false)

// Replaces the id that make_profile() gave the record, so that the same store can be built again
// and compared as a whole.
Profile fixed_profile(const char* id, std::string name, std::string content, bool checked = false)
{
    Profile p = make_profile(std::move(name), std::move(content));
    p["id"] = id;
    set_profile_checked(p, checked);
    return p;
}

// A file that cannot be opened gives "<missing>" and not an empty array, so a file that vanished
// is never taken for one that is empty.
QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The checks in here mark the running test as failed but return only from this function; the
// caller goes on.
void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

struct Run {
    // -1 means that the program did not start in time, -2 that it did not end normally (a signal,
    // for example); otherwise it is the exit code.
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// Who writes a file, seen from outside the writers with fanotify. Every open of the file waits for
// this watcher's permission, and while the opener is held there the watcher copies its memory map
// (/proc/PID/maps): a process cannot be gone, nor have been replaced under its PID, before it is read.
// Every write then names its process. Nothing in the programs watched knows about it.
class FileWriteWatch {
public:
    // Also covers a test that returns early from a failed check: destroying a std::thread that is
    // still joinable would end the whole test program.
    ~FileWriteWatch() { stop(); }

    // Why watching cannot start, or nothing.
    QString start(const QString& path)
    {
        // FAN_CLASS_CONTENT is needed to be asked for permission at an open, and FAN_NONBLOCK
        // keeps read() from hanging when there is no event after all. The call needs privileges;
        // if it is refused, the text returned lets the test skip itself.
        fd_ = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_CLOEXEC | O_LARGEFILE);
        if (fd_ < 0)
            return QString("fanotify_init: ") + std::strerror(errno);
        // The mark sits on the file that is at path now, so the file must exist already, and
        // another file moved into its place would not be watched.
        if (::fanotify_mark(fd_, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_MODIFY, AT_FDCWD,
                            QFile::encodeName(path).constData()) != 0)
            return QString("fanotify_mark: ") + std::strerror(errno);
        // Started last, when fd_ is valid and marked. From the mark on, each open of the file
        // waits for this thread's answer.
        thread_ = std::thread([this] { watch(); });
        return {};
    }

    // The thread is joined before fd_ is closed, because watch() still polls it; the flag is seen
    // after at most one wait of 50 ms or one batch of events. A second call finds nothing to join
    // and fd_ at -1, so the destructor may follow a call made by the test.
    void stop()
    {
        stopping_ = true;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    // Read only after stop().
    std::map<pid_t, QByteArray> maps_at_open;  // each opener's map, as it was at its last open
    // Process ids with at least one write to the file; the test looks each one up in maps_at_open.
    std::set<pid_t> writers;

private:
    void watch()
    {
        // The events are read in place through a struct pointer, so the buffer needs that struct's
        // alignment.
        alignas(fanotify_event_metadata) char buffer[8192];
        while (!stopping_) {
            pollfd ready{fd_, POLLIN, 0};
            // The short timeout is what lets the loop look at stopping_ again when nobody touches
            // the file. An interrupted or failed poll simply goes round once more.
            if (::poll(&ready, 1, 50) <= 0)
                continue;
            const ssize_t length = ::read(fd_, buffer, sizeof buffer);
            auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
            // One read may bring several events. If it failed, length is -1, FAN_EVENT_OK is false
            // at once and the loop does nothing.
            for (ssize_t left = length; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
                if ((event->mask & FAN_OPEN_PERM) != 0) {
                    // Must come before the answer below: until then the opener is held in its open
                    // call, so /proc still shows this process. A later open by the same process
                    // replaces the map.
                    maps_at_open[event->pid] = read_file(QString("/proc/%1/maps").arg(event->pid));
                    const fanotify_response allow{event->fd, FAN_ALLOW};
                    // A lost answer would hold the opener until the kernel gives up: nothing to do here.
                    [[maybe_unused]] const ssize_t answered = ::write(fd_, &allow, sizeof allow);
                }
                // Not an else branch: the mask is a set of bits, and an open and a write can be
                // reported separately or together.
                if ((event->mask & FAN_MODIFY) != 0)
                    writers.insert(event->pid);
                // The kernel opens the file anew for each event and leaves closing it to the
                // reader; without this the watcher would run out of descriptors. The number is
                // negative when an event comes without a file.
                if (event->fd >= 0)
                    ::close(event->fd);
            }
        }
    }

    int fd_ = -1;
    // Atomic because the test's thread sets it while watch() reads it. The map and the set need no
    // lock, since the test reads them only after stop() has joined the thread.
    std::atomic<bool> stopping_ = false;
    std::thread thread_;
};

}  // namespace

class CorvanectlTest final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void usageAndFailures_data();
    void usageAndFailures();
    void everyVerbHasHelp();
    void versionLeavesTheStoreAlone();
    void listsInStoreOrder();
    void showGivesTheContentByteForByte();
    void addTakesFileStandardInputOrTheDefault();
    void setReplacesADisabledProfilesContent();
    void renameAndDuplicateFollowTheWindowsRules();
    void removingADisabledProfileLeavesTheRest();
    void exportThenImportOnAnotherStore();
    void exportOfALongProfileIsTheWholeStoreText();
    void importKeepsOrReplacesProfilesWithTheSameId();
    void damagedStoreIsNeverWrittenOver();
    void profilesAreReadableByTheirOwnerOnly();
    void groupsAreSetListedAndTakenAway();

    void enableWithoutConflictsWritesTheHostsFile();
    void conflictRefusedLeavesBothFilesByteIdentical();
    void yesSwitchesConflictsOffAndDisableBringsThemBack();
    void toggleSwitchesBackAndForth();
    void useSwitchesTheRestOfTheGroupOffInOneWrite();
    void offAllIsOneWriteAndOneVersion();
    void setOfAnEnabledProfileReachesTheHostsFile();
    void renameCarriesMarkersInTheHostsFile();
    void removeEnabledKeepsOrDropsItsLines_data();
    void removeEnabledKeepsOrDropsItsLines();
    void applyRewritesAStrayHostsFile();
    void statusTellsWhatDiffers();
    void lookupTellsWhichLineAnswers();
    void syncGoesThroughARunningHelper();
    void userWithoutAnInstalledHelperIsToldTheChangeWasSaved();
    void killBeforeTheHelperConfirmsLeavesTheStoreAsItWas_data();
    void killBeforeTheHelperConfirmsLeavesTheStoreAsItWas();
    void rootWritesTheHostsFileFromAProcessWithoutQtZstdOrXxhash();

    void historyListsAndShowsKeptVersions();
    void historyMistakesChangeNothing_data();
    void historyMistakesChangeNothing();
    void everyWriteIsKeptWithItsCommand();
    void restoreThenUndoGivesBackTheStateBefore();
    void restoringTheOriginalGivesBackItsBytes_data();
    void restoringTheOriginalGivesBackItsBytes();

private:
    Run run(const QStringList& args, const QByteArray& input = {});
    // This is the path the program works out from HOME alone, which is why run() takes
    // XDG_DATA_HOME out of the environment. The history folder stands beside it.
    QString store_path() const { return home_->filePath(".local/share/Corvane/data.json"); }
    std::string history_path() const { return home_->filePath(".local/share/Corvane/history").toStdString(); }
    // Numbers of the kept versions newest first, 0 for the original, from `history --json`.
    QList<int> history_numbers();
    QJsonArray history_json();
    void write_store(const ProfileList& profiles);
    ProfileList load_store() const;
    QByteArray composed(std::string_view base, const ProfileList& profiles) const;
    ProfileList fixture() const;

    // Owns the folder of the running test; resetting it deletes the folder with everything the
    // commands left in it.
    std::unique_ptr<QTemporaryDir> home_;
};

// Qt Test calls this before each test function and again before each data row, so no row sees what
// another one changed.
void CorvanectlTest::init()
{
    home_ = std::make_unique<QTemporaryDir>();
    QVERIFY(home_->isValid());
    write_store(fixture());
    // Outside the private namespace HOSTS is the machine's own file and must not be touched.
    if (namespace_problem.isEmpty())
        write_file(HOSTS, ORIGINAL_HOSTS);
}

void CorvanectlTest::cleanup()
{
    home_.reset();
}

// Runs one command to its end and collects the exit code and both outputs. HOME points at the
// test's folder, so the command finds the store that init() wrote there.
Run CorvanectlTest::run(const QStringList& args, const QByteArray& input)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home_->path());
    env.remove("XDG_DATA_HOME");
    process.setProcessEnvironment(env);
    process.start(CORVANECTL_EXECUTABLE, args);
    Run result;
    if (!process.waitForStarted(10000))
        return result;
    process.write(input);
    // Ends standard input even when input is empty; a verb that reads it to the end would wait for
    // ever otherwise.
    process.closeWriteChannel();
    process.waitForFinished(60000);
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// Saves through ProfileStore, so the file has the program's own layout. The folder is made first
// because a new home does not have it yet.
void CorvanectlTest::write_store(const ProfileList& profiles)
{
    QDir().mkpath(QFileInfo(store_path()).path());
    QVERIFY(ProfileStore(store_path().toStdString()).save(profiles).has_value());
}

// Reads the file anew at each call, so a test always sees what the last command left.
ProfileList CorvanectlTest::load_store() const
{
    ProfileStore store(store_path().toStdString());
    return store.load().profiles;
}

// The text expected in /etc/hosts: base is the part outside the profile block, without any block
// of its own. It is made by the library's own function, so these comparisons check that the right
// text was written; tests with literal lines check its layout.
QByteArray CorvanectlTest::composed(std::string_view base, const ProfileList& profiles) const
{
    return QByteArray::fromStdString(compose_hosts_text(base, profiles));
}

// Tests use the positions: 0 is Dev, 1 Staging, 2 and 3 the twins. All are off, and profiles added
// by a command follow from position 4.
ProfileList CorvanectlTest::fixture() const
{
    return {fixed_profile(DEV_ID, "Dev", DEV_CONTENT), fixed_profile(STAGING_ID, "Staging", STAGING_CONTENT),
            fixed_profile(TWIN_A_ID, "Twin", "10.0.0.7 twin.test\n"),
            fixed_profile(TWIN_B_ID, "Twin", "10.0.0.8 twin.test\n")};
}

// Every row changes nothing: the store stays byte-identical.
void CorvanectlTest::usageAndFailures_data()
{
    // Code 2 marks a command line that is wrong in itself, code 1 a well-formed command that
    // cannot be carried out, such as one for an unknown profile or with a blank name.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("no verb") << QStringList{} << 2 << "no verb given";
    QTest::newRow("unknown verb") << QStringList{"frob"} << 2 << "unknown verb 'frob'";
    QTest::newRow("option of another verb") << QStringList{"list", "--yes"} << 2 << "'list' has no option '--yes'";
    QTest::newRow("unknown option") << QStringList{"enable", "Dev", "--force"} << 2 << "no option '--force'";
    QTest::newRow("missing operand") << QStringList{"show"} << 2 << "'show' needs more arguments";
    QTest::newRow("extra operand") << QStringList{"rename", "Dev", "A", "B"} << 2 << "takes fewer arguments";
    QTest::newRow("unknown profile") << QStringList{"show", "Nope"} << 1 << "no profile is named 'Nope'";
    // Both twins match, so the name is refused with the count instead of the first one being
    // taken.
    QTest::newRow("shared name") << QStringList{"enable", "Twin"} << 1 << "2 profiles are named 'Twin'";
    QTest::newRow("blank name") << QStringList{"add", "   "} << 1 << "the profile name is empty";
    QTest::newRow("name with a line feed") << QStringList{"add", "a\nb"} << 1 << "line break";
    QTest::newRow("name with a tab") << QStringList{"rename", "Dev", "a\tb"} << 1 << "control character";
    // U+2028 is Unicode's line separator: it must be refused as a line break although it is
    // neither a line feed nor a carriage return.
    QTest::newRow("name with U+2028") << QStringList{"duplicate", "Dev", QString::fromUtf8("a\u2028b")} << 1
                                      << "line break";
    // 2 is ENOENT, the system's number for a file that does not exist.
    QTest::newRow("missing file") << QStringList{"add", "New", "/nonexistent/file"} << 1 << "[Errno 2]";
    QTest::newRow("import of a missing file") << QStringList{"import", "/nonexistent/file"} << 1 << "[Errno 2]";
    QTest::newRow("export of an unknown profile")
        << QStringList{"export", "Dev", "Nope"} << 1 << "no profile is named 'Nope'";
    QTest::newRow("use of nothing") << QStringList{"use"} << 2 << "'use' needs more arguments";
    QTest::newRow("off of nothing") << QStringList{"off"} << 2 << "'off' takes a NAME or '--all'";
    QTest::newRow("off of a profile and all") << QStringList{"off", "Dev", "--all"} << 2 << "a NAME or '--all'";
    QTest::newRow("--all elsewhere") << QStringList{"disable", "--all"} << 2 << "'disable' has no option '--all'";
    QTest::newRow("group without a group") << QStringList{"group", "Dev"} << 2 << "a GROUP, or a NAME and '--none'";
    QTest::newRow("group and --none") << QStringList{"group", "Dev", "A", "--none"} << 2 << "or a NAME and '--none'";
    QTest::newRow("blank group") << QStringList{"group", "Dev", "  "} << 1 << "the group name is empty";
    QTest::newRow("group with a tab") << QStringList{"group", "Dev", "a\tb"} << 1 << "control character";
    // One character over the limit of 64.
    QTest::newRow("group too long") << QStringList{"group", "Dev", QString(65, 'g')} << 1
                                    << "the group name is longer than 64 characters";
    QTest::newRow("group of an unknown profile")
        << QStringList{"group", "Nope", "A"} << 1 << "no profile is named 'Nope'";
}

void CorvanectlTest::usageAndFailures()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    const QByteArray store = read_file(store_path());
    const Run result = run(args);
    QCOMPARE(result.code, code);
    QVERIFY2(result.err.contains(message.toUtf8()), result.err.constData());
    QVERIFY(result.err.startsWith("corvanectl: "));
    // Usage errors (code 2) may add more lines; a failure of the command itself has to fit in one.
    if (code == 1)
        QCOMPARE(result.err.count('\n'), 1);  // one clear line
    QCOMPARE(read_file(store_path()), store);
}

void CorvanectlTest::everyVerbHasHelp()
{
    // Written out here instead of being taken from the program's table, so a verb that disappears
    // from the program fails the test.
    const QStringList verbs = {"list",   "show",  "enable", "disable", "toggle",    "use",
                               "off",    "add",   "set",    "rename",  "duplicate", "group",
                               "remove", "apply", "status", "lookup",  "export",    "import"};
    const Run general = run({"--help"});
    QCOMPARE(general.code, 0);
    for (const QString& verb : verbs) {
        QVERIFY2(general.out.contains("corvanectl " + verb.toUtf8()), qPrintable(verb));
        const Run help = run({verb, "--help"});
        QCOMPARE(help.code, 0);
        // The verb's own help must come first in the output, not the general help, which contains
        // the same words further on.
        QVERIFY2(help.out.startsWith("Usage: corvanectl " + verb.toUtf8()), help.out.constData());
    }
}

// Scripts and package checks ask for the version as they do of any program.
void CorvanectlTest::versionLeavesTheStoreAlone()
{
    const QByteArray store = read_file(store_path());
    const Run result = run({"--version"});
    QCOMPARE(result.code, 0);
    // CORVANE_VERSION is a string literal that the build defines; the compiler joins the three
    // pieces into one.
    QCOMPARE(result.out, QByteArray("corvanectl " CORVANE_VERSION "\n"));
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(read_file(store_path()), store);
    QVERIFY(run({"--help"}).out.contains("'corvanectl --version'"));
}

void CorvanectlTest::listsInStoreOrder()
{
    Run result = run({"list"});
    QCOMPARE(result.code, 0);
    const QList<QByteArray> lines = result.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 4);
    // DEV_CONTENT counts as 3 lines: two end with a line feed and the last has none. Staging's
    // single line ends with a line feed, which does not start a second one, so it counts as 1.
    QCOMPARE(lines[0], QByteArray("off  ") + DEV_ID + "  3  Dev");
    QCOMPARE(lines[1], QByteArray("off  ") + STAGING_ID + "  1  Staging");

    result = run({"list", "--json"});
    QCOMPARE(result.code, 0);
    const QJsonArray array = QJsonDocument::fromJson(result.out).array();
    QCOMPARE(array.size(), 4);
    QCOMPARE(array[0].toObject().value("id").toString(), QString(DEV_ID));
    QCOMPARE(array[0].toObject().value("name").toString(), QString("Dev"));
    QCOMPARE(array[0].toObject().value("checked").toBool(), false);
    QCOMPARE(array[0].toObject().value("lines").toInt(), 3);

    // No store at all: an empty list, and nothing is created.
    QFile::remove(store_path());
    result = run({"list", "--json"});
    QCOMPARE(result.code, 0);
    QCOMPARE(result.out.trimmed(), QByteArray("[]"));
    QVERIFY(!QFile::exists(store_path()));
}

// 'group' changes only the record's "group" member (never /etc/hosts); list shows it, list --json has
// the key only for a profile of a group; --none gives back the record as it was.
void CorvanectlTest::groupsAreSetListedAndTakenAway()
{
    const QByteArray hosts = read_file(HOSTS);
    QCOMPARE(run({"group", "Dev", " Servers "}).code, 0);
    const Run second = run({"group", STAGING_ID, "Servers"});
    QCOMPARE(second.code, 0);
    QCOMPARE(second.out, QByteArray("Put Staging in Servers\n"));
    // The first call gave " Servers " with blanks around it; that it is the same group now shows
    // that the blanks were trimmed before saving.
    QCOMPARE(run({"group", "Dev", "Servers"}).out, QByteArray("Dev is already in Servers\n"));

    const QList<QByteArray> lines = run({"list"}).out.trimmed().split('\n');
    QCOMPARE(lines[0], QByteArray("off  ") + DEV_ID + "  3  Dev  group: Servers");
    QCOMPARE(lines[2], QByteArray("off  ") + TWIN_A_ID + "  1  Twin");
    const QJsonArray array = QJsonDocument::fromJson(run({"list", "--json"}).out).array();
    QCOMPARE(array[1].toObject().value("group").toString(), QString("Servers"));
    QVERIFY(!array[2].toObject().contains("group"));
    // keys() returns the names sorted, so this checks which members there are and not the order in
    // which they were printed.
    QCOMPARE(array[1].toObject().keys(), (QStringList{"checked", "group", "id", "lines", "name"}));

    QCOMPARE(run({"group", "Dev", "--none"}).code, 0);
    QCOMPARE(run({"group", "Dev", "--none"}).out, QByteArray("Dev is in no group\n"));
    // Only Staging has a group in the expected store. Dev must equal its fixture record again, so
    // --none has to take the member away and not leave it behind empty.
    ProfileList expected = fixture();
    set_profile_group(expected[1], "Servers");
    QCOMPARE(load_store(), expected);
    QCOMPARE(read_file(HOSTS), hosts);
}

void CorvanectlTest::showGivesTheContentByteForByte()
{
    QCOMPARE(run({"show", "Dev"}).out, QByteArray::fromStdString(DEV_CONTENT));
    QCOMPARE(run({"show", STAGING_ID}).out, QByteArray::fromStdString(STAGING_CONTENT));
    // The twins differ in their address, so the output tells which of the two was found by its id.
    QCOMPARE(run({"show", TWIN_B_ID}).out, QByteArray("10.0.0.8 twin.test\n"));
}

void CorvanectlTest::addTakesFileStandardInputOrTheDefault()
{
    const QString file = home_->filePath("block.txt");
    write_file(file, "0.0.0.0 ads.test\n");
    // Goes in with blanks around the name and is compared below without them.
    QCOMPARE(run({"add", "  From file  ", file}).code, 0);
    // This text has no final line feed and must be stored without one.
    QCOMPARE(run({"add", "From stdin", "-"}, "10.1.1.1 in.test").code, 0);
    const Run plain = run({"add", "Plain"});
    QCOMPARE(plain.code, 0);

    const ProfileList profiles = load_store();
    // The four of the fixture and three new ones, which are added at the end in the order of the
    // commands.
    QCOMPARE(profiles.size(), std::size_t(7));
    QCOMPARE(std::string(profile_name(profiles[4])), std::string("From file"));
    QCOMPARE(std::string(profile_content(profiles[4])), std::string("0.0.0.0 ads.test\n"));
    QCOMPARE(std::string(profile_content(profiles[5])), std::string("10.1.1.1 in.test"));
    QCOMPARE(std::string(profile_content(profiles[6])), std::string("# New Hosts Profile\n"));
    for (std::size_t i = 4; i < 7; ++i) {
        const Profile& p = profiles[i];
        QVERIFY(!profile_checked(p));
        // The form of a random UUID: the third group starts with 4 (its version) and the fourth
        // with 8, 9, a or b (its variant).
        QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                    .match(QString::fromStdString(std::string(profile_id(p))))
                    .hasMatch());
        std::vector<std::string> keys;
        for (const auto& member : p.items())
            keys.push_back(member.key());
        // A new record has these four members in this order and no others; a "group" member, for
        // one, would fail here.
        QCOMPARE(keys, (std::vector<std::string>{"id", "name", "content", "checked"}));
    }
    // A script needs the id to name the new profile in later commands, so the answer has to
    // contain it.
    QVERIFY(plain.out.contains(QByteArray::fromStdString(std::string(profile_id(profiles[6])))));

    // Bytes that are not UTF-8 never reach the store.
    const QByteArray before = read_file(store_path());
    const Run bad = run({"add", "Bad", "-"}, "10.0.0.1 a\xff.test\n");
    QCOMPARE(bad.code, 1);
    QVERIFY(bad.err.contains("not valid UTF-8"));
    QCOMPARE(read_file(store_path()), before);
}

void CorvanectlTest::setReplacesADisabledProfilesContent()
{
    // No file operand is given, so the text comes from standard input.
    QCOMPARE(run({"set", "Staging"}, "10.0.0.5 new.test\n").code, 0);
    QCOMPARE(run({"show", "Staging"}).out, QByteArray("10.0.0.5 new.test\n"));
    const ProfileList profiles = load_store();
    QCOMPARE(profiles[0], fixture()[0]);  // the others untouched
}

void CorvanectlTest::renameAndDuplicateFollowTheWindowsRules()
{
    QCOMPARE(run({"rename", "Dev", "  Development  "}).code, 0);
    // After trimming this is the name the profile already has, which counts as success and not as
    // an error.
    Run same = run({"rename", "Development", "Development "});
    QCOMPARE(same.code, 0);
    QVERIFY(same.out.contains("already has that name"));
    QCOMPARE(run({"duplicate", "Development"}).code, 0);
    QCOMPARE(run({"duplicate", STAGING_ID, "Staging copy"}).code, 0);

    const ProfileList profiles = load_store();
    QCOMPARE(profiles.size(), std::size_t(6));
    QCOMPARE(std::string(profile_name(profiles[0])), std::string("Development"));
    QCOMPARE(std::string(profile_id(profiles[0])), std::string(DEV_ID));
    // Copies go to the end, at positions 4 and 5. Without a name given, the copy gets the old one
    // with " (Copy)" after it.
    QCOMPARE(std::string(profile_name(profiles[4])), std::string("Development (Copy)"));
    QCOMPARE(std::string(profile_content(profiles[4])), DEV_CONTENT);
    // The copy needs an id of its own; with Dev's id neither of the two could be named in a
    // command.
    QVERIFY(profile_id(profiles[4]) != DEV_ID);
    QCOMPARE(std::string(profile_name(profiles[5])), std::string("Staging copy"));
}

void CorvanectlTest::removingADisabledProfileLeavesTheRest()
{
    QCOMPARE(run({"remove", TWIN_A_ID}).code, 0);
    const ProfileList profiles = load_store();
    QCOMPARE(profiles.size(), std::size_t(3));
    // With the first twin gone from position 2 the second one moves up into it.
    QCOMPARE(std::string(profile_id(profiles[2])), std::string(TWIN_B_ID));
    // The name is unique now, so it names the profile.
    QCOMPARE(run({"show", "Twin"}).code, 0);
    if (namespace_problem.isEmpty())
        QCOMPARE(read_file(HOSTS), ORIGINAL_HOSTS);
}

void CorvanectlTest::exportThenImportOnAnotherStore()
{
    const Run exported = run({"export", "Staging", "Dev"});
    QCOMPARE(exported.code, 0);
    // The profiles in the order asked for, in the store's own layout, whatever pieces it was printed in.
    ProfileList asked;
    // Collects the expected profiles in the order of the command, Staging before Dev, which is the
    // reverse of the store's order; an export in store order would fail.
    for (const char* id : {STAGING_ID, DEV_ID}) {
        for (const Profile& p : load_store()) {
            if (profile_id(p) == id)
                asked.push_back(p);
        }
    }
    QCOMPARE(exported.out, QByteArray::fromStdString(dump_store(asked) + "\n"));
    const QString file = home_->filePath("team.json");
    write_file(file, exported.out);

    QFile::remove(store_path());
    // The new store has only a twin. The two imported profiles therefore meet no id of their own,
    // keep the ids from the file and are added after the twin at positions 1 and 2.
    write_store({fixed_profile(TWIN_A_ID, "Twin", "x\n")});
    const Run imported = run({"import", file});
    QCOMPARE(imported.code, 0);
    const ProfileList profiles = load_store();
    QCOMPARE(profiles.size(), std::size_t(3));
    QCOMPARE(std::string(profile_id(profiles[1])), std::string(STAGING_ID));
    QCOMPARE(std::string(profile_id(profiles[2])), std::string(DEV_ID));
    QCOMPARE(std::string(profile_content(profiles[2])), DEV_CONTENT);

    // A file with one bad record imports nothing.
    const QByteArray before = read_file(store_path());
    // The first record is good and stands before the bad one, so the whole file has to be checked
    // before anything is saved. In the raw string \n is JSON's escape, which gives a name with a
    // line feed.
    const Run bad = run({"import", "-"}, R"({"profiles": [{"name": "Good"}, {"name": "a\nb"}]})");
    QCOMPARE(bad.code, 1);
    QVERIFY(bad.err.contains("nothing was imported"));
    QCOMPARE(read_file(store_path()), before);
    QCOMPARE(run({"import", "-"}, "not json").code, 1);
    QCOMPARE(read_file(store_path()), before);
}

void CorvanectlTest::exportOfALongProfileIsTheWholeStoreText()
{
    // Longer than a piece of the printed text, with escapes and non-ASCII text across its boundaries.
    std::string long_text;
    // Goes on until the text fills at least three pieces, so it has to be put together across more
    // than one boundary. The quotes, the tab and the line feed are escaped in JSON, and each
    // Chinese character takes three bytes that must not be lost or split wrongly.
    for (int n = 0; long_text.size() < 3 * STORE_WRITE_PIECE; ++n)
        long_text += "0.0.0.0 ad-" + std::to_string(n) + ".example\t# \"广告\"\n";
    const ProfileList profiles{fixed_profile(DEV_ID, "Dev", long_text), fixed_profile(STAGING_ID, "Staging", "")};
    write_store(profiles);
    // Without a name, export takes the whole store.
    const Run exported = run({"export"});
    QCOMPARE(exported.code, 0);
    QVERIFY(exported.out == QByteArray::fromStdString(dump_store(profiles) + "\n"));
}

void CorvanectlTest::importKeepsOrReplacesProfilesWithTheSameId()
{
    // The first record has Dev's id but another name and content, the second has no id. Both claim
    // to be switched on.
    const QByteArray file = QByteArray(R"({"profiles": [{"id": ")") + DEV_ID +
                            R"(", "name": "Dev team", "content": "10.9.9.9 api.test\n", "checked": true},
                              {"name": "Fresh", "content": "10.8.8.8 fresh.test\n", "checked": true}]})";
    Run kept = run({"import", "-"}, file);
    QCOMPARE(kept.code, 0);
    ProfileList profiles = load_store();
    // Dev's record is kept as it was and only "Fresh" is added: 4 + 1 = 5.
    QCOMPARE(profiles.size(), std::size_t(5));
    QCOMPARE(profiles[0], fixture()[0]);
    QCOMPARE(std::string(profile_name(profiles[4])), std::string("Fresh"));
    QVERIFY(!profile_checked(profiles[4]));  // imported profiles come in off
    QVERIFY(kept.out.contains("--replace"));

    QCOMPARE(run({"import", "--replace", "-"}, file).code, 0);
    profiles = load_store();
    QCOMPARE(profiles.size(), std::size_t(6));  // "Fresh" had no id: a new one each time
    QCOMPARE(std::string(profile_id(profiles[0])), std::string(DEV_ID));
    // Replaced where it stood, at position 0, and not moved to the end.
    QCOMPARE(std::string(profile_name(profiles[0])), std::string("Dev team"));
    QCOMPARE(std::string(profile_content(profiles[0])), std::string("10.9.9.9 api.test\n"));
    // The file says "checked": true, but Dev was off and stays off; an import that switched it on
    // would have to write /etc/hosts as well.
    QVERIFY(!profile_checked(profiles[0]));  // keeps its own state
}

void CorvanectlTest::damagedStoreIsNeverWrittenOver()
{
    // JSON that breaks off in the middle, as after a write that was cut short.
    write_file(store_path(), "{\"profiles\": [");
    for (const QStringList& args : {QStringList{"add", "New"}, QStringList{"enable", "Dev"}, QStringList{"apply"}}) {
        const Run result = run(args);
        QCOMPARE(result.code, 1);
        QVERIFY2(result.err.contains("Nothing was changed"), result.err.constData());
    }
    QCOMPARE(read_file(store_path()), QByteArray("{\"profiles\": ["));
    // The damaged file must not have been set aside under another name either.
    QCOMPARE(QDir(QFileInfo(store_path()).path()).entryList({"*.corrupt-*"}).size(), 0);
}

void CorvanectlTest::enableWithoutConflictsWritesTheHostsFile()
{
    NEED_NAMESPACE();
    const Run result = run({"enable", "Twin", "--json"});  // --json is not an enable option
    // "Twin" is a shared name, which would give code 1. Code 2 shows that the command line is
    // checked before any profile is looked up.
    QCOMPARE(result.code, 2);
    QCOMPARE(run({"enable", TWIN_A_ID}).code, 0);
    ProfileList expected = fixture();
    set_profile_checked(expected[2], true);
    QCOMPARE(load_store(), expected);
    // The store and /etc/hosts are checked separately, since one of them could be changed without
    // the other.
    QCOMPARE(read_file(HOSTS), composed(ORIGINAL_HOSTS.toStdString(), expected));
    // Switching on what is already on succeeds, so a script may repeat the command.
    const Run again = run({"enable", TWIN_A_ID});
    QCOMPARE(again.code, 0);
    QVERIFY(again.out.contains("already on"));
}

void CorvanectlTest::conflictRefusedLeavesBothFilesByteIdentical()
{
    NEED_NAMESPACE();
    // Dev's names, api.test and cdn.test, are not in the base text, so this needs no --yes.
    QCOMPARE(run({"enable", "Dev"}).code, 0);
    const QByteArray store = read_file(store_path());
    const QByteArray hosts = read_file(HOSTS);
    // Staging is off, so toggling it means switching it on, and it must ask about the same
    // conflicts as enable.
    for (const QStringList& args : {QStringList{"enable", "Staging"}, QStringList{"toggle", "Staging"}}) {
        const Run refused = run(args);
        // Code 3 is for conflicts alone, so a script can tell them from failures (1) and usage
        // errors (2) and decide about --yes.
        QCOMPARE(refused.code, 3);
        // Staging's api.test meets Dev's line, its web.test the base line.
        QVERIFY(refused.out.startsWith("发生冲突！新配置中的域名已存在于当前生效的 Hosts 中："));
        QVERIFY(refused.out.contains("Local Hosts: 10.0.0.9 web.test (Domain: web.test)"));
        QVERIFY(refused.out.contains("Profile [Dev]: 10.0.0.1 api.test (Domain: api.test)"));
        QVERIFY(refused.err.contains("nothing was changed"));
        QCOMPARE(read_file(store_path()), store);
        QCOMPARE(read_file(HOSTS), hosts);
    }
}

void CorvanectlTest::yesSwitchesConflictsOffAndDisableBringsThemBack()
{
    NEED_NAMESPACE();
    QCOMPARE(run({"enable", "Dev"}).code, 0);
    // The state with Dev alone on; disabling Staging has to lead back to exactly these bytes.
    const QByteArray store = read_file(store_path());
    const QByteArray hosts = read_file(HOSTS);

    QCOMPARE(run({"enable", "Staging", "--yes"}).code, 0);
    const QByteArray marked = read_file(HOSTS);
    QVERIFY(marked.startsWith("127.0.0.1 localhost\n# [DisabledBy:Staging] 10.0.0.9 web.test\n"));
    // The marker goes in front and the line keeps its carriage return; otherwise the text could
    // not be restored byte for byte.
    QVERIFY(marked.contains("# [DisabledBy:Staging] 10.0.0.1 api.test\r\n"));
    QVERIFY(marked.contains("# [Profile: Staging]\n10.0.0.2 api.test web.test\n#\n"));
    // The marker is saved in Dev's own content and not only written to /etc/hosts. The next
    // command composes the file from the store, and disable has to find the marker there.
    QCOMPARE(std::string(profile_content(load_store()[0])),
             "# 开发\n# [DisabledBy:Staging] 10.0.0.1 api.test\r\n10.0.0.3 cdn.test");

    QCOMPARE(run({"disable", "Staging"}).code, 0);
    QCOMPARE(read_file(HOSTS), hosts);
    QCOMPARE(read_file(store_path()), store);
}

void CorvanectlTest::toggleSwitchesBackAndForth()
{
    NEED_NAMESPACE();
    QCOMPARE(run({"toggle", "Dev"}).code, 0);
    QVERIFY(profile_checked(load_store()[0]));
    QVERIFY(read_file(HOSTS).contains("# [Profile: Dev]"));
    QCOMPARE(run({"toggle", "Dev"}).code, 0);
    QVERIFY(!profile_checked(load_store()[0]));
    // With no profile on, the block and the empty line before it are gone too, and the file has
    // its first bytes again.
    QCOMPARE(read_file(HOSTS), ORIGINAL_HOSTS);
}

// Dev and Staging form the group Servers: 'use Staging' asks only about the lines in force once Dev
// is off, then writes Staging on and Dev off in one write and one version. A profile without a group
// is switched on as 'enable' does.
void CorvanectlTest::useSwitchesTheRestOfTheGroupOffInOneWrite()
{
    NEED_NAMESPACE();
    QCOMPARE(run({"group", "Dev", "Servers"}).code, 0);
    QCOMPARE(run({"group", "Staging", "Servers"}).code, 0);
    QCOMPARE(run({"use", "Dev"}).code, 0);
    // The two group commands wrote no version. The first write kept two entries: the file as it
    // was found (0) and the new text (1).
    QCOMPARE(history_numbers(), (QList<int>{1, 0}));
    const QByteArray store = read_file(store_path());
    const QByteArray hosts = read_file(HOSTS);

    const Run refused = run({"use", "Staging"});
    QCOMPARE(refused.code, 3);
    // Only web.test is left to ask about. Dev has api.test as well, but it goes off in the same
    // step, so its line is no conflict.
    QVERIFY(refused.out.contains("Local Hosts: 10.0.0.9 web.test (Domain: web.test)"));
    QVERIFY2(!refused.out.contains("Profile [Dev]"), refused.out.constData());  // Dev goes off
    QCOMPARE(read_file(store_path()), store);
    QCOMPARE(read_file(HOSTS), hosts);

    const Run used = run({"use", "Staging", "--yes"});
    QCOMPARE(used.code, 0);
    QVERIFY2(used.out.startsWith("Staging is on; Dev of Servers switched off; 1 conflicting line"),
             used.out.constData());
    ProfileList expected = load_store();
    // The expected store is read from the file, so its switches are checked first; without this
    // line the comparison of /etc/hosts would only show that the file agrees with the store.
    QVERIFY(!profile_checked(expected[0]) && profile_checked(expected[1]));
    QCOMPARE(std::string(profile_content(expected[0])), DEV_CONTENT);  // no marker of Staging in Dev
    // The base text contains one marked line, web.test, which is the "1 conflicting line" of the
    // answer.
    QCOMPARE(read_file(HOSTS), composed("127.0.0.1 localhost\n# [DisabledBy:Staging] 10.0.0.9 web.test\n", expected));
    // One version more and not two: Dev off and Staging on reached the file together.
    QCOMPARE(history_numbers(), (QList<int>{2, 1, 0}));

    QCOMPARE(run({"use", "Staging"}).out, QByteArray("Staging is already on\n"));
    QCOMPARE(run({"use", TWIN_A_ID}).code, 0);  // no group: as enable
    expected = load_store();
    // The twin belongs to no group, so nothing is switched off for it and Staging stays on.
    QVERIFY(profile_checked(expected[1]) && profile_checked(expected[2]));
    QCOMPARE(history_numbers(), (QList<int>{3, 2, 1, 0}));
}

// Every profile off in one write: the lines they had switched off come back, one version is kept; with
// none on, nothing is written.
void CorvanectlTest::offAllIsOneWriteAndOneVersion()
{
    NEED_NAMESPACE();
    QCOMPARE(run({"enable", "Dev"}).code, 0);
    QCOMPARE(run({"enable", "Staging", "--yes"}).code, 0);
    QCOMPARE(run({"enable", TWIN_B_ID}).code, 0);
    // Three commands, three versions, and 0 for the file as it was found.
    QCOMPARE(history_numbers(), (QList<int>{3, 2, 1, 0}));

    const Run off = run({"off", "--all"});
    QCOMPARE(off.code, 0);
    QCOMPARE(off.out, QByteArray("Every profile is off\n"));
    QCOMPARE(read_file(HOSTS), ORIGINAL_HOSTS);
    // The whole store must equal the fixture, so Dev's content has to have lost the marker that
    // Staging put there, besides all switches being off.
    QCOMPARE(load_store(), fixture());  // Dev's line that Staging had switched off is back too
    QCOMPARE(history_numbers(), (QList<int>{4, 3, 2, 1, 0}));
    QCOMPARE(history_json()[0].toObject().value("cause").toString(), QString("Command line: off --all"));

    QCOMPARE(run({"off", "--all"}).out, QByteArray("Every profile is already off\n"));
    // A command that finds nothing to switch off must not add a version with the same text.
    QCOMPARE(history_numbers(), (QList<int>{4, 3, 2, 1, 0}));
    QCOMPARE(run({"off", "Dev"}).out, QByteArray("Dev is already off\n"));
}

void CorvanectlTest::setOfAnEnabledProfileReachesTheHostsFile()
{
    NEED_NAMESPACE();
    // By id, because the name is shared. The block nevertheless shows the name, "Twin".
    QCOMPARE(run({"enable", TWIN_B_ID}).code, 0);
    QCOMPARE(run({"set", TWIN_B_ID, "-"}, "10.0.0.88 twin.test\n").code, 0);
    QVERIFY(read_file(HOSTS).contains("# [Profile: Twin]\n10.0.0.88 twin.test\n#\n"));
}

void CorvanectlTest::renameCarriesMarkersInTheHostsFile()
{
    NEED_NAMESPACE();
    // With Dev off, only the base line web.test gets a marker with Staging's name; --yes is needed
    // for that line.
    QCOMPARE(run({"enable", "Staging", "--yes"}).code, 0);
    QCOMPARE(run({"rename", "Staging", "QA"}).code, 0);
    const QByteArray hosts = read_file(HOSTS);
    QVERIFY(hosts.contains("# [DisabledBy:QA] 10.0.0.9 web.test\n"));
    QVERIFY(hosts.contains("# [Profile: QA]\n"));
    // Nothing may still have the old name, neither the marker nor the heading of the block.
    QVERIFY(!hosts.contains("Staging"));
    // disable looks for markers with the present name. Had the rename left "Staging" in the
    // marker, the base line would stay switched off.
    QCOMPARE(run({"disable", "QA"}).code, 0);
    QCOMPARE(read_file(HOSTS), ORIGINAL_HOSTS);
}

void CorvanectlTest::removeEnabledKeepsOrDropsItsLines_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QByteArray>("hosts");
    // The profile's lines move into the base text, below an empty line and a heading with its
    // name, so the hosts they map go on working without the profile.
    QTest::newRow("lines kept") << false
                                << QByteArray("127.0.0.1 localhost\n10.0.0.9 web.test\n\n"
                                              "# Preserved from deleted profile: Staging\n"
                                              "10.0.0.2 api.test web.test\n");
    // With --yes the lines go with the profile and the file is as it was before enable.
    QTest::newRow("--yes removes them") << true << ORIGINAL_HOSTS;
}

void CorvanectlTest::removeEnabledKeepsOrDropsItsLines()
{
    QFETCH(bool, yes);
    QFETCH(QByteArray, hosts);
    NEED_NAMESPACE();
    QCOMPARE(run({"enable", "Staging", "--yes"}).code, 0);
    QStringList args{"remove", "Staging"};
    if (yes)
        args << "--yes";
    QCOMPARE(run(args).code, 0);
    // The base line it had switched off is back in either case.
    QCOMPARE(read_file(HOSTS), hosts);
    QCOMPARE(load_store().size(), std::size_t(3));
    // Dev must not hold a marker of a profile that no longer exists, since no later disable could
    // take it away.
    QCOMPARE(std::string(profile_content(load_store()[0])), DEV_CONTENT);
}

void CorvanectlTest::applyRewritesAStrayHostsFile()
{
    NEED_NAMESPACE();
    ProfileList profiles = fixture();
    // Set in the store directly and without a command, so /etc/hosts knows nothing of it until
    // apply runs.
    set_profile_checked(profiles[1], true);
    write_store(profiles);
    // The old block has the program's begin and end lines with stale text between them. apply has
    // to replace the block as a whole and keep the line outside it.
    write_file(HOSTS,
               "127.0.0.1 localhost\n\n# === BEGIN CORVANE PROFILES ===\nstale\n# === END CORVANE PROFILES ===\n");
    const QByteArray store = read_file(store_path());
    QCOMPARE(run({"apply"}).code, 0);
    QCOMPARE(read_file(HOSTS), composed("127.0.0.1 localhost\n", profiles));
    // apply works in one direction, from the store to /etc/hosts.
    QCOMPARE(read_file(store_path()), store);
}

void CorvanectlTest::statusTellsWhatDiffers()
{
    NEED_NAMESPACE();
    Run status = run({"status"});
    QCOMPARE(status.code, 0);
    // 2 is ENOENT: there is no socket at the helper's path.
    QVERIFY(status.out.contains("Helper: not running ([Errno 2]"));
    QVERIFY(status.out.contains("/etc/hosts: holds what the profiles compose"));
    QVERIFY(status.out.contains("Enabled: none"));

    // Changes the store without a command, so the file now lacks the block that the profiles
    // compose.
    ProfileList profiles = fixture();
    set_profile_checked(profiles[2], true);
    write_store(profiles);
    status = run({"status"});
    QVERIFY(status.out.contains("/etc/hosts: differs from what the profiles compose"));
    QVERIFY(status.out.contains("  - 6: # [Profile: Twin]\n"));
    QVERIFY(status.out.contains("Enabled: Twin\n"));

    // A line of the block changed by hand.
    write_file(HOSTS, composed(ORIGINAL_HOSTS.toStdString(), profiles).replace("10.0.0.7 ", "10.0.0.70 "));
    const QJsonObject json = QJsonDocument::fromJson(run({"status", "--json"}).out).object();
    // No helper runs, and one that does not run is not reported as trusted.
    QCOMPARE(json["helper"].toObject()["trusted"].toBool(), false);
    const QJsonObject hosts = json["hosts_file"].toObject();
    QCOMPARE(hosts["in_sync"].toBool(), false);
    const QJsonArray missing = hosts["missing"].toArray();
    const QJsonArray unexpected = hosts["unexpected"].toArray();
    QCOMPARE(missing.size(), 1);
    QCOMPARE(unexpected.size(), 1);
    QCOMPARE(missing[0].toObject()["line"].toInt(), 7);
    QCOMPARE(missing[0].toObject()["text"].toString(), QString("10.0.0.7 twin.test"));
    QCOMPARE(unexpected[0].toObject()["text"].toString(), QString("10.0.0.70 twin.test"));
    QCOMPARE(json["enabled"].toArray()[0].toObject()["id"].toString(), QString(TWIN_A_ID));
}

void CorvanectlTest::lookupTellsWhichLineAnswers()
{
    NEED_NAMESPACE();
    QCOMPARE(run({"enable", "Dev"}).code, 0);
    // Marks Dev's api.test and the base text's web.test, which gives the two switched-off lines
    // looked up below.
    QCOMPARE(run({"enable", "Staging", "--yes"}).code, 0);
    // 1 localhost, 2 marked web.test, 3 empty, 4 begin, 5 notice, 6 [Dev], 7 comment, 8 marked api.test,
    // 9 cdn.test, 10 "#", 11 [Staging], 12 Staging's line.
    const QJsonObject api = QJsonDocument::fromJson(run({"lookup", "api.test", "--json"}).out).object();
    QJsonArray found = api["lines"].toArray();
    QCOMPARE(found.size(), 2);
    QCOMPARE(found[0].toObject()["line"].toInt(), 8);
    QCOMPARE(found[0].toObject()["role"].toString(), QString("switched off"));
    QCOMPARE(found[0].toObject()["disabled_by"].toString(), QString("Staging"));
    QCOMPARE(found[0].toObject()["source"].toObject()["profile"].toString(), QString("Dev"));
    QCOMPARE(found[1].toObject()["line"].toInt(), 12);
    QCOMPARE(found[1].toObject()["role"].toString(), QString("answers"));
    // For a line of a profile "source" is an object with the profile's name; for a line of the
    // base text it is just the string "base", as checked further down.
    QCOMPARE(found[1].toObject()["source"].toObject()["profile"].toString(), QString("Staging"));

    const QJsonObject web = QJsonDocument::fromJson(run({"lookup", "web.test", "--json"}).out).object();
    found = web["lines"].toArray();
    QCOMPARE(found.size(), 2);
    QCOMPARE(found[0].toObject()["role"].toString(), QString("switched off"));
    QCOMPARE(found[0].toObject()["source"].toString(), QString("base"));

    // Editing an enabled profile never searches, so Dev's new line comes first and Staging's is shadowed.
    QCOMPARE(run({"set", "Dev", "-"}, "10.0.0.4 api.test\n").code, 0);
    // Host names do not depend on case, so API.test has to find the lines of api.test.
    const Run lookup = run({"lookup", "API.test"});
    QCOMPARE(lookup.code, 0);
    const QList<QByteArray> lines = lookup.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    // Dev's content is one line now: heading 6, entry 7, "#" 8, Staging's heading 9 and its entry
    // 10. The first line in the file that maps the name answers, the later one is shadowed. The
    // new content also has no marker any more.
    QCOMPARE(lines[0], QByteArray("line 7: answers (IPv4), from profile [Dev]: 10.0.0.4 api.test"));
    QCOMPARE(lines[1], QByteArray("line 10: shadowed (IPv4), from profile [Staging]: 10.0.0.2 api.test web.test"));

    const Run none = run({"lookup", "nothing.test"});
    // Finding no line is an answer and not a failure, so the code stays 0.
    QCOMPARE(none.code, 0);
    QVERIFY(none.out.contains("No line of /etc/hosts maps nothing.test"));
}

void CorvanectlTest::syncGoesThroughARunningHelper()
{
    NEED_NAMESPACE();
    QProcess helper;
    helper.start(CORVANE_EXECUTABLE, {"--server", "0"});
    QVERIFY(helper.waitForStarted());
    // The helper needs a moment until it listens, so status is run again and again until it
    // reports the helper or the time is up. Without the wait, enable might find no helper and take
    // another way to the file.
    QTRY_VERIFY(run({"status"}).out.contains("Helper: running and trusted"));

    QCOMPARE(run({"enable", "Dev"}).code, 0);
    ProfileList expected = fixture();
    set_profile_checked(expected[0], true);
    QTRY_COMPARE(read_file(HOSTS), composed(ORIGINAL_HOSTS.toStdString(), expected));
    // The helper is the window's: corvanectl leaves it running.
    QCOMPARE(helper.state(), QProcess::Running);
    QCOMPARE(run({"disable", "Dev"}).code, 0);
    QTRY_COMPARE(read_file(HOSTS), ORIGINAL_HOSTS);
    // A killed process cannot remove its socket file, so a later test that binds the same path has
    // to unlink it first.
    helper.kill();
    helper.waitForFinished();
}

// A user's corvanectl with no helper running and no root-owned corvane beside it (a build tree)
// must neither ask root to run anything nor claim success: the store keeps the change, and the line
// on standard error says so and what is missing.
void CorvanectlTest::userWithoutAnInstalledHelperIsToldTheChangeWasSaved()
{
    NEED_NAMESPACE();
    // An unprivileged user and group id: the point is only that it is not root's.
    constexpr uid_t USER = 65534;
    const QString tree = home_->filePath("build/bin");
    QVERIFY(QDir().mkpath(tree));
    const QString program = tree + "/corvanectl";
    // Only corvanectl is copied, so the folder has no corvane beside it. Started from its own
    // place it might find one there.
    QVERIFY(QFile::copy(CORVANECTL_EXECUTABLE, program));
    // The temporary home is closed to other users, so the user has to own each folder on the way
    // to the program and to the store, and the store itself. Otherwise the command would already
    // fail there and not at the helper.
    for (const QString& path :
         {home_->path(), home_->filePath("build"), tree, program, QFileInfo(store_path()).path(),
          QFileInfo(store_path()).path() + "/..", QFileInfo(store_path()).path() + "/../..", store_path()})
        QCOMPARE(::chown(QFile::encodeName(path).constData(), USER, USER), 0);

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home_->path());
    env.remove("XDG_DATA_HOME");
    process.setProcessEnvironment(env);
    // Runs in the child after the fork and before the program starts, so it makes only plain
    // system calls and leaves with _exit(). The group goes first, because after setuid() the
    // process no longer has the right to change it. Code 100 keeps a failure here apart from the
    // program's own codes.
    process.setChildProcessModifier([] {
        if (::setgid(USER) != 0 || ::setuid(USER) != 0)
            ::_exit(100);
    });
    process.start(program, {"enable", "Dev"});
    QVERIFY(process.waitForFinished(30000));
    const QByteArray err = process.readAllStandardError();
    // Code 1 although the store was saved: /etc/hosts does not hold the change, and a script must
    // not take that for success.
    QCOMPARE(process.exitCode(), 1);
    QVERIFY2(err.startsWith("corvanectl: the change was saved, but /etc/hosts was not written: "), err.constData());
    QVERIFY2(err.contains("no installed Corvane helper"), err.constData());
    // What is pending, and the command that writes it.
    QVERIFY2(err.endsWith(". Pending for /etc/hosts: Dev is on. Run 'corvanectl apply' to write it.\n"),
             err.constData());
    QCOMPARE(err.count('\n'), 1);
    // The store is ahead of /etc/hosts on purpose; apply below completes the change from it.
    QVERIFY(profile_checked(load_store()[0]));
    QCOMPARE(read_file(HOSTS), ORIGINAL_HOSTS);

    // Once it can write (here: the folder handed back to root, who writes the file itself), apply does.
    QCOMPARE(QProcess::execute("chown", {"-R", "0:0", home_->path()}), 0);
    QCOMPARE(run({"apply"}).code, 0);
    // Nothing switches Dev on again, so apply must have taken it from the store the failed command
    // saved.
    QCOMPARE(read_file(HOSTS), composed(ORIGINAL_HOSTS.toStdString(), load_store()));
}

// The store and the history name hosts, some of them internal: folder 0700 and store 0600, whatever
// the umask, and a folder left 0755 by an older copy is closed at the next start.
void CorvanectlTest::profilesAreReadableByTheirOwnerOnly()
{
    const QString folder = QFileInfo(store_path()).path();
    // Gives the permission bits without the file type, or -1 for a path that does not exist, which
    // equals none of the expected modes.
    const auto mode = [](const QString& path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    // Opens both up first, so the checks cannot pass merely because the modes were right from the
    // start.
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    QCOMPARE(::chmod(QFile::encodeName(store_path()).constData(), 0644), 0);
    // list changes no profile, and still the folder has to be closed after it: any start of the
    // program is enough.
    QCOMPARE(run({"list"}).code, 0);
    QCOMPARE(mode(folder), 0700);
    QCOMPARE(run({"add", "Fresh", "-"}, "10.0.0.4 fresh.test\n").code, 0);
    // The file had 0644; the first write after that has to leave it with 0600.
    QCOMPARE(mode(store_path()), 0600);

    // A first run in an empty home, with a permissive umask.
    QVERIFY(QDir(folder).removeRecursively());
    // With a umask of 0 the system takes no bits away, so 0700 and 0600 can only come from the
    // program. The child inherits the value; it is put back straight after the run, because it
    // holds for this whole process.
    const mode_t umask_before = ::umask(0);
    const Run added = run({"add", "First", "-"}, "10.0.0.5 first.test\n");
    ::umask(umask_before);
    QCOMPARE(added.code, 0);
    QCOMPARE(mode(folder), 0700);
    QCOMPARE(mode(store_path()), 0600);
}

void CorvanectlTest::killBeforeTheHelperConfirmsLeavesTheStoreAsItWas_data()
{
    // "before" is run to its end with no helper listening and sets up the state; "args" is the
    // command that gets killed. For enable no preparation is needed, while restore needs a first
    // write that kept the file as it was found.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("args");
    QTest::addRow("enable") << QStringList() << QStringList{"enable", "Dev"};
    QTest::addRow("restore") << QStringList{"enable", "Dev"} << QStringList{"restore", "original", "--yes"};
}

// corvanectl killed once its text has reached the helper and before the helper confirmed the write
// (a stand-in here, which never writes): the hosts file is as it was, so the store must be too.
void CorvanectlTest::killBeforeTheHelperConfirmsLeavesTheStoreAsItWas()
{
    NEED_NAMESPACE();
    QFETCH(QStringList, before);
    QFETCH(QStringList, args);
    if (!before.isEmpty())
        QCOMPARE(run(before).code, 0);  // no helper yet: root writes the file itself
    // Taken after the preparation, so the store compared at the end is the one the killed command
    // started from.
    const QByteArray store_before = read_file(store_path());
    const QByteArray hosts_before = read_file(HOSTS);

    // Root's socket at the helper's path, as the helper makes it: corvanectl takes it for the helper.
    const std::string socket(SOCKET_PATH);
    ::unlink(socket.c_str());  // what a killed helper of an earlier test left
    // Runs on each way out of the test, also after a failed check. A socket file left behind with
    // nobody listening would meet the commands of later tests.
    auto remove_socket = qScopeGuard([&] { ::unlink(socket.c_str()); });
    writer::UniqueFd listener;
    QCOMPARE(writer::open_stream_socket(listener), 0);
    QCOMPARE(writer::bind_stream_socket(listener.get(), socket), 0);
    // Part of looking like the helper's socket: with other permissions corvanectl might not accept
    // it and never send its text.
    QCOMPARE(::chmod(socket.c_str(), 0600), 0);
    QCOMPARE(::listen(listener.get(), 4), 0);

    // run() cannot be used here: it waits for the program to end, while this test has to answer
    // its connections in the meantime.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home_->path());
    env.remove("XDG_DATA_HOME");
    process.setProcessEnvironment(env);
    process.start(CORVANECTL_EXECUTABLE, args);
    QVERIFY(process.waitForStarted(10000));
    bool killed = false;
    // A probe comes first (connect, close); then the text.
    for (int connection = 0; connection < 4 && !killed; ++connection) {
        pollfd waiting{listener.get(), POLLIN, 0};
        // Fails after 20 seconds without a connection, so a command that never calls the helper
        // does not hang the test.
        QCOMPARE(::poll(&waiting, 1, 20'000), 1);
        const writer::UniqueFd accepted(::accept(listener.get(), nullptr, nullptr));
        QVERIFY(accepted.valid());
        std::string message;
        // False for a probe, which closes without sending a message; the loop then waits for the
        // next connection. For the text it returns true, and no answer is sent, so the command is
        // still waiting for the confirmation.
        if (writer::read_message(accepted.get(), writer::MAX_MESSAGE_BYTES, 20'000, message)) {
            // SIGKILL cannot be caught, so the program gets no chance to put anything back. The
            // store has to be right already at this moment, which means that it may be saved only
            // after the confirmation.
            QCOMPARE(::kill(pid_t(process.processId()), SIGKILL), 0);
            killed = true;
        }
    }
    // Without this the test would pass even if no text had ever been sent.
    QVERIFY(killed);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(read_file(HOSTS), hosts_before);
    QCOMPARE(read_file(store_path()), store_before);
}

// corvanectl maps Qt (its downloads), zstd and xxHash (the history); as root it must still leave the
// write of /etc/hosts to the helper, whose process maps none of them. Seen from outside: every process
// that writes the file (here a bind mount, so it is written in place and its own inode is written) is
// named by fanotify, and its map, taken while it was held opening the file, is read. corvanectl's own
// map, taken the same way when it reads the file, shows that the reading would find those libraries.
void CorvanectlTest::rootWritesTheHostsFileFromAProcessWithoutQtZstdOrXxhash()
{
    NEED_NAMESPACE();
    FileWriteWatch watch;
    const QString problem = watch.start(HOSTS);
    if (!problem.isEmpty())
        QSKIP(qPrintable("cannot watch who writes /etc/hosts: " + problem));
    const Run enabled = run({"enable", "Dev"});
    // Joins the watcher's thread, after which its map and set may be read.
    watch.stop();
    QCOMPARE(enabled.code, 0);
    ProfileList expected = fixture();
    set_profile_checked(expected[0], true);
    QCOMPARE(read_file(HOSTS), composed(ORIGINAL_HOSTS.toStdString(), expected));

    // Whole lines' ends of the map: one path is the start of the other.
    const QByteArray helper = " " + QFile::encodeName(QFileInfo(CORVANE_EXECUTABLE).canonicalFilePath()) + "\n";
    // canonicalFilePath() resolves links, because the kernel's map shows the real path of a
    // program.
    const QByteArray corvanectl = " " + QFile::encodeName(QFileInfo(CORVANECTL_EXECUTABLE).canonicalFilePath()) + "\n";
    // With no writer seen, the loop below would check nothing and pass.
    QVERIFY(!watch.writers.empty());
    for (const pid_t writer : watch.writers) {
        // Checked before the lookup, since operator[] would add an empty map for an unknown
        // process and hide the real cause.
        QVERIFY2(watch.maps_at_open.contains(writer), "a process wrote /etc/hosts without opening it");
        const QByteArray& maps = watch.maps_at_open[writer];
        QVERIFY2(maps.contains(helper), maps.constData());
        for (const char* library : {"libQt6", "libzstd", "libxxhash"})
            QVERIFY2(!maps.contains(library), (QByteArray(library) + " in the writer:\n" + maps).constData());
    }
    int corvanectl_opens = 0;
    for (const auto& [pid, maps] : watch.maps_at_open) {
        // A process that is corvanectl and not the helper. Its map at the open shows which program
        // it was running at that time.
        if (maps.contains(corvanectl) && !maps.contains(helper)) {
            ++corvanectl_opens;
            QVERIFY2(maps.contains("libQt6Core") && maps.contains("libzstd") && maps.contains("libxxhash"),
                     maps.constData());
            // corvanectl opens the file to read it, so it is expected among the openers but not
            // among the writers.
            QVERIFY(!watch.writers.contains(pid));
        }
    }
    QVERIFY(corvanectl_opens > 0);  // it reads the file it composes on
}

// A failed command gives an empty array, so a comparison in the calling test fails there instead
// of working on broken output.
QJsonArray CorvanectlTest::history_json()
{
    const Run listed = run({"history", "--json"});
    if (listed.code != 0)
        return {};
    return QJsonDocument::fromJson(listed.out).array();
}

QList<int> CorvanectlTest::history_numbers()
{
    QList<int> numbers;
    for (const QJsonValue& entry : history_json())
        numbers << entry.toObject().value("number").toInt();
    return numbers;
}

void CorvanectlTest::historyListsAndShowsKeptVersions()
{
    // Fills the history through the library and not through commands, so the times are known and
    // /etc/hosts is not written; the test runs without the namespace too.
    corvane::history::HistoryStore store(history_path());
    QVERIFY(store.keep_original_bytes("# found\r\n127.0.0.1 localhost", 1'700'000'000));
    QVERIFY(store.record("a\n", "Enabled Dev", 1'700'000'100, nullptr));
    QVERIFY(store.record("b\n", "Typing in Dev", 1'700'000'200, nullptr));

    const Run listed = run({"history"});
    QCOMPARE(listed.code, 0);
    const QList<QByteArray> lines = listed.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 3);
    // Newest first. The version column is padded, so the line is trimmed before its start is
    // compared.
    QVERIFY(lines[0].trimmed().startsWith("2 ") && lines[0].endsWith("Typing in Dev"));
    QVERIFY(lines[1].trimmed().startsWith("1 ") && lines[1].endsWith("Enabled Dev"));
    QVERIFY(lines[2].trimmed().startsWith("original ") && lines[2].endsWith("Before Corvane"));

    const QJsonArray json = history_json();
    QCOMPARE(json.size(), 3);
    // The second record was made at 1700000200 seconds since 1970. 1700000000 is 22:13:20 UTC on
    // 14 November 2023, and 200 seconds later it is 22:16:40.
    QCOMPARE(json[0].toObject().value("time").toString(), QString("2023-11-14T22:16:40Z"));
    QCOMPARE(json[2].toObject().value("original").toBool(), true);
    // The first line has 9 bytes with its carriage return and line feed, the second has 19 and no
    // line end: 28. A conversion of the line ends would change the number.
    QCOMPARE(json[2].toObject().value("size").toInt(), 28);

    QCOMPARE(run({"history", "show", "1"}).out, QByteArray("a\n"));
    QCOMPARE(run({"history", "show", "original"}).out, QByteArray("# found\r\n127.0.0.1 localhost"));
}

// Every row fails and leaves the store, the hosts file and the history as they were.
void CorvanectlTest::historyMistakesChangeNothing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown version") << QStringList{"history", "show", "9"} << 1 << "no version 9 is kept";
    QTest::newRow("not a number") << QStringList{"history", "show", "x1"} << 1 << "not a version number";
    QTest::newRow("unknown word") << QStringList{"history", "frob"} << 2 << "'history' takes no arguments";
    QTest::newRow("restore unknown") << QStringList{"restore", "7", "--yes"} << 1 << "no version 7 is kept";
    // Version 1 exists in this test, so the only thing missing is the consent: run() gives the
    // command a pipe and not a terminal, and there is nobody to ask.
    QTest::newRow("restore without a terminal or --yes") << QStringList{"restore", "1"} << 2 << "add --yes";
    // The test records version 1 but keeps no original, so the history is not empty and still has
    // nothing to restore here.
    QTest::newRow("no original kept") << QStringList{"restore", "original", "--yes"} << 1 << "no original";
}

void CorvanectlTest::historyMistakesChangeNothing()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    corvane::history::HistoryStore store(history_path());
    QVERIFY(store.record("a\n", "Enabled Dev", 1, nullptr));
    const QByteArray store_before = read_file(store_path());
    const QByteArray hosts_before = read_file(HOSTS);
    const Run result = run(args);
    QCOMPARE(result.code, code);
    QVERIFY2(QString::fromUtf8(result.err).contains(message), result.err.constData());
    QCOMPARE(read_file(store_path()), store_before);
    QCOMPARE(read_file(HOSTS), hosts_before);
    // Only version 1 is left in the list: a failed restore must not add an entry of its own.
    QCOMPARE(history_numbers(), QList<int>{1});
}

void CorvanectlTest::everyWriteIsKeptWithItsCommand()
{
    NEED_NAMESPACE();
    QCOMPARE(run({"enable", "Dev"}).code, 0);
    const QByteArray first = read_file(HOSTS);
    QCOMPARE(run({"enable", "Staging"}).code, 3);  // refused: nothing written, nothing kept
    QCOMPARE(run({"disable", "Dev"}).code, 0);
    // The refused command in between left no gap: disable got number 2. 0 is the file as it was
    // found.
    QCOMPARE(history_numbers(), (QList<int>{2, 1, 0}));
    const QJsonArray json = history_json();
    QCOMPARE(json[0].toObject().value("cause").toString(), QString("Command line: disable Dev"));
    QCOMPARE(json[1].toObject().value("cause").toString(), QString("Command line: enable Dev"));
    // A version holds the text after its command ran, so version 1 is the file as enable left it.
    QCOMPARE(run({"history", "show", "1"}).out, first);
    QCOMPARE(run({"history", "show", "2"}).out, read_file(HOSTS));
    QCOMPARE(run({"history", "show", "original"}).out, ORIGINAL_HOSTS);
}

void CorvanectlTest::restoreThenUndoGivesBackTheStateBefore()
{
    NEED_NAMESPACE();
    QCOMPARE(run({"enable", "Dev"}).code, 0);
    const QByteArray version_one = read_file(HOSTS);
    QCOMPARE(run({"disable", "Dev"}).code, 0);
    QCOMPARE(run({"enable", TWIN_A_ID}).code, 0);
    const QByteArray hosts_before = read_file(HOSTS);
    // Version 3 is the present state: 1 was enabling Dev, 2 disabling it and 3 enabling the twin.
    // These two copies are what the undo has to give back.
    const ProfileList store_before = load_store();

    const Run restored = run({"restore", "1", "--yes"});
    QCOMPARE(restored.code, 0);
    QVERIFY2(restored.out.contains("Restored version 1"), restored.out.constData());
    QCOMPARE(read_file(HOSTS), version_one);
    const ProfileList after = load_store();
    // The restore brings the profiles' switches back along with the text: Dev on again, the twin
    // off. With the text alone the next command would compose the file from other switches.
    QVERIFY(profile_checked(after[0]) && !profile_checked(after[2]));
    QCOMPARE(history_json()[0].toObject().value("cause").toString(), QString("Restored version 1"));

    // Undo: the version the restore replaced.
    QCOMPARE(run({"restore", "3", "--yes"}).code, 0);
    QCOMPARE(read_file(HOSTS), hosts_before);
    QCOMPARE(load_store(), store_before);
    // A restore is a write like any other and adds a version: 4 for going back to 1, and 5 for
    // going back to 3. Nothing is cut off the history, so each restore can itself be undone.
    QCOMPARE(history_numbers(), (QList<int>{5, 4, 3, 2, 1, 0}));
}

void CorvanectlTest::restoringTheOriginalGivesBackItsBytes_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::newRow("plain") << ORIGINAL_HOSTS;
    // Starts with an empty line, has a blank before a line end, uses CRLF and ends without a line
    // feed. Any tidying of the text on its way through the history would show here.
    QTest::newRow("CRLF, blank lines, no final line feed")
        << QByteArray("\r\n127.0.0.1 localhost \r\n\r\n10.0.0.9 web.test");
}

void CorvanectlTest::restoringTheOriginalGivesBackItsBytes()
{
    NEED_NAMESPACE();
    QFETCH(QByteArray, original);
    // Replaces what init() wrote and has to come before the first command that writes, since that
    // one keeps the file it finds as the original.
    write_file(HOSTS, original);
    QCOMPARE(run({"enable", "Dev"}).code, 0);
    // A second write, so the test also shows that the kept original is not replaced by the text of
    // a later one.
    QCOMPARE(run({"enable", TWIN_A_ID}).code, 0);
    // Makes sure that there is something to restore; otherwise a restore that did nothing would
    // pass.
    QVERIFY(read_file(HOSTS) != original);
    const Run restored = run({"restore", "original", "--yes"});
    QCOMPARE(restored.code, 0);
    QCOMPARE(read_file(HOSTS), original);
    // The original has no profile block, so no profile may still count as switched on.
    for (const Profile& p : load_store())
        QVERIFY(!profile_checked(p));
    QCOMPARE(history_json()[0].toObject().value("cause").toString(), QString("Restored Before Corvane"));
}

int main(int argc, char** argv)
{
    // Done before the application object and the first test exist, because init() and
    // NEED_NAMESPACE() decide by this result whether HOSTS may be written. A failure does not end
    // the program: the tests that do not write /etc/hosts still run.
    namespace_problem = QString::fromStdString(
        corvane::test::enter_private_namespace(argv, NAMESPACE_MARK, ORIGINAL_HOSTS.toStdString()));
    QCoreApplication app(argc, argv);
    CorvanectlTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_corvanectl.moc"
