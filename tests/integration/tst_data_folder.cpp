// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The data folder under root and under what is not a regular file, with the real corvanectl and
// window. Root keeps a user's HOME under `sudo -E`: it must refuse that user's folder (one line, exit
// 1, nothing in it touched), and in its own folder never follow a link. A store, or a file to
// import, that is a FIFO, a device or far too large must end each program promptly with a message,
// never hang it or fill memory. Everything runs as root in a private mount namespace (own /tmp and
// /etc/hosts) with a second user, uid 4242, owning a throw-away HOME.

#include "core/base/constants.h"
#include "core/history/history_store.h"
#include "core/store/profile.h"
#include "core/store/profile_store.h"
#include "tests/support/private_namespace.h"
#include "writer/client/helper_client.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

using namespace corvane;

namespace {

constexpr const char* NAMESPACE_MARK = "CORVANE_DATA_FOLDER_TEST_NAMESPACE";
constexpr uid_t USER = 4242;
const QByteArray ORIGINAL_HOSTS = "127.0.0.1 localhost\n";
const QString HOSTS = QString::fromUtf8(HOSTS_FILE.data(), HOSTS_FILE.size());
// A program that has not ended by then is taken as hung.
constexpr int DEADLINE_MS = 20000;
// More than any store or import may be (256 MiB), as a sparse file that costs no memory.
constexpr qint64 OVERSIZED = qint64(300) << 20;

QString namespace_problem;

QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

bool give_to_user(const QString& path)
{
    return ::lchown(encoded(path).constData(), USER, USER) == 0;
}

QString user_name()
{
    const passwd* entry = ::getpwuid(USER);
    return entry != nullptr ? QString::fromLocal8Bit(entry->pw_name) : QStringLiteral("user %1").arg(USER);
}

QByteArray refusal(const QString& program, const QString& folder)
{
    const QString name = user_name();
    const QString line = QStringLiteral("the profiles in %1 belong to %2: run %3 as %2; it asks for the administrator "
                                        "password when it writes /etc/hosts")
                             .arg(folder, name, program);
    return (program == QLatin1String("corvane") ? QByteArray("Corvane: ") : QByteArray("corvanectl: ")) +
           line.toUtf8() + '\n';
}

// Every entry under folder with its owner, mode and content (a link's target), links not followed.
QStringList snapshot(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QStringList paths{folder};
    while (it.hasNext())
        paths << it.next();
    for (const QString& path : paths) {
        struct stat info {};
        if (::lstat(encoded(path).constData(), &info) != 0) {
            entries << path + " <gone>";
            continue;
        }
        QString content;
        if (S_ISLNK(info.st_mode))
            content = QFile::symLinkTarget(path);
        else if (S_ISREG(info.st_mode))
            content =
                QString::fromLatin1(QCryptographicHash::hash(read_file(path), QCryptographicHash::Sha256).toHex());
        entries << QStringLiteral("%1 %2:%3 %4 %5")
                       .arg(path)
                       .arg(info.st_uid)
                       .arg(info.st_gid)
                       .arg(info.st_mode, 0, 8)
                       .arg(content);
    }
    entries.sort();
    return entries;
}

Profile fixed_profile(const char* id, std::string name, std::string content)
{
    Profile p = make_profile(std::move(name), std::move(content));
    p["id"] = id;
    return p;
}

ProfileList fixture()
{
    return {fixed_profile("11111111-1111-4111-8111-111111111111", "Dev", "10.0.0.1 api.test\n")};
}

// In the child before it runs the program: the user `as` (root for 0), with a memory limit so that a
// program reading a device whole fails by itself rather than take the machine's memory. AddressSanitizer
// reserves far more address space than that, so a sanitizer build goes without the limit.
void become(uid_t as)
{
#ifndef __SANITIZE_ADDRESS__
    const rlimit memory{rlim_t(2) << 30, rlim_t(2) << 30};
    ::setrlimit(RLIMIT_AS, &memory);
#endif
    if (as != 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(as, as, as) != 0 || ::setresuid(as, as, as) != 0))
        ::_exit(100);
}

struct Run {
    bool finished = false;
    int code = -1;
    QByteArray out;
    QByteArray err;
};

}  // namespace

class DataFolderTest final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rootRefusesAUsersFolder_data();
    void rootRefusesAUsersFolder();
    void rootRefusesWhatAnotherUserCanChange_data();
    void rootRefusesWhatAnotherUserCanChange();
    void windowAsRootRefusesAUsersFolder_data();
    void windowAsRootRefusesAUsersFolder();
    void rootNeverFollowsALinkInItsOwnFolder_data();
    void rootNeverFollowsALinkInItsOwnFolder();
    void usersOwnStoreLinkIsStillFollowed();
    void storeThatIsNotARegularFileEndsPromptly_data();
    void storeThatIsNotARegularFileEndsPromptly();
    void importRefusesWhatNeverEnds_data();
    void importRefusesWhatNeverEnds();

private:
    // `program` (corvanectl or corvane) with HOME and XDG_DATA_HOME as given, as root or as the user.
    Run run(const QString& program, const QStringList& args, uid_t as = 0, const QString& input_file = {});
    // The window: runs until its standard output holds `expected` (or it ends, or the deadline).
    Run run_window_until(const QByteArray& expected, uid_t as);
    QProcessEnvironment environment(uid_t as) const;
    // HOME for USER: the store, its lock and a history, all the user's own.
    void make_user_home(bool with_data_folder = true);
    // HOME for root, with the store.
    void make_root_home();
    QString data_folder() const { return home_ + QStringLiteral("/.local/share/Corvane"); }
    QString store() const { return data_folder() + QStringLiteral("/data.json"); }

    std::unique_ptr<QTemporaryDir> base_;
    QString home_;
    QString xdg_data_home_;
    QString runtime_dir_;
    bool window_started_ = false;
};

void DataFolderTest::initTestCase()
{
    if (!namespace_problem.isEmpty())
        QSKIP(qPrintable(namespace_problem));
}

void DataFolderTest::init()
{
    base_ = std::make_unique<QTemporaryDir>();
    QVERIFY(base_->isValid());
    // The user must reach its HOME inside: the base is root's, and readable.
    QCOMPARE(::chmod(encoded(base_->path()).constData(), 0755), 0);
    home_ = base_->filePath(QStringLiteral("home"));
    xdg_data_home_.clear();
    runtime_dir_ = base_->filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(runtime_dir_));
    QCOMPARE(::chmod(encoded(runtime_dir_).constData(), 0700), 0);
    window_started_ = false;
    QVERIFY(write_file(HOSTS, ORIGINAL_HOSTS));
}

void DataFolderTest::cleanup()
{
    if (window_started_) {
        // A window run as root starts its helper itself; it stops on its word.
        writer::HelperClient(std::string(SOCKET_PATH), 0).send_stop();
    }
    base_.reset();
}

QProcessEnvironment DataFolderTest::environment(uid_t as) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home_);
    if (xdg_data_home_.isEmpty())
        env.remove(QStringLiteral("XDG_DATA_HOME"));
    else
        env.insert(QStringLiteral("XDG_DATA_HOME"), xdg_data_home_);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), as == 0 ? runtime_dir_ : home_ + QStringLiteral("/run"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (as != 0) {
        // The user's window would ask for the administrator password: a stand-in that refuses.
        env.insert(QStringLiteral("PATH"),
                   base_->filePath(QStringLiteral("bin")) + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    }
    return env;
}

Run DataFolderTest::run(const QString& program, const QStringList& args, uid_t as, const QString& input_file)
{
    QProcess process;
    process.setProcessEnvironment(environment(as));
    process.setChildProcessModifier([as] { become(as); });
    if (!input_file.isEmpty())
        process.setStandardInputFile(input_file);
    process.start(program, args);
    Run result;
    if (!process.waitForStarted(10000))
        return result;
    if (input_file.isEmpty())
        process.closeWriteChannel();
    result.finished = process.waitForFinished(DEADLINE_MS);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    result.code = result.finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

Run DataFolderTest::run_window_until(const QByteArray& expected, uid_t as)
{
    QProcess window;
    window.setProcessEnvironment(environment(as));
    window.setChildProcessModifier([as] { become(as); });
    window_started_ = as == 0;
    window.start(QStringLiteral(CORVANE_EXECUTABLE), {});
    Run result;
    if (!window.waitForStarted(10000))
        return result;
    QByteArray out;
    const bool seen = QTest::qWaitFor(
        [&] {
            out += window.readAllStandardOutput();
            return out.contains(expected) || window.state() == QProcess::NotRunning;
        },
        DEADLINE_MS);
    result.finished = seen && window.state() != QProcess::NotRunning;  // up, and said it
    window.terminate();
    if (!window.waitForFinished(5000))
        window.kill();
    window.waitForFinished(5000);
    result.out = out + window.readAllStandardOutput();
    result.err = window.readAllStandardError();
    return result;
}

void DataFolderTest::make_user_home(bool with_data_folder)
{
    QVERIFY(QDir().mkpath(home_ + QStringLiteral("/run")));
    QCOMPARE(::chmod(encoded(home_ + QStringLiteral("/run")).constData(), 0700), 0);
    if (with_data_folder) {
        QVERIFY(QDir().mkpath(data_folder()));
        QVERIFY(ProfileStore(store().toStdString()).save(fixture()));
        QVERIFY(write_file(store() + QStringLiteral(".lock"), {}));
        history::HistoryStore history(history::history_folder_for(data_folder().toStdString()));
        QVERIFY(history.keep_original_bytes(ORIGINAL_HOSTS.toStdString(), 1'700'000'000));
        QVERIFY(history.record("10.0.0.1 api.test\n", "Enabled Dev", 1'700'000'100, nullptr));
    }
    QCOMPARE(::chmod(encoded(home_).constData(), 0700), 0);
    QDirIterator it(home_, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QVERIFY(give_to_user(home_));
    while (it.hasNext())
        QVERIFY(give_to_user(it.next()));

    // The stand-in for pkexec, for a window run as the user.
    const QString bin = base_->filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(write_file(bin + QStringLiteral("/pkexec"), "#!/bin/sh\nexit 126\n"));
    QCOMPARE(::chmod(encoded(bin + QStringLiteral("/pkexec")).constData(), 0755), 0);
}

void DataFolderTest::make_root_home()
{
    QVERIFY(QDir().mkpath(data_folder()));
    QCOMPARE(::chmod(encoded(home_).constData(), 0700), 0);
    QVERIFY(ProfileStore(store().toStdString()).save(fixture()));
}

void DataFolderTest::rootRefusesAUsersFolder_data()
{
    QTest::addColumn<QStringList>("args");
    // Root-owned input outside the user's folder, for the verbs that read a file.
    const QString input = QStringLiteral("INPUT");
    QTest::addRow("list") << QStringList{"list"};
    QTest::addRow("show") << QStringList{"show", "Dev"};
    QTest::addRow("enable") << QStringList{"enable", "Dev"};
    QTest::addRow("disable") << QStringList{"disable", "Dev"};
    QTest::addRow("add") << QStringList{"add", "X"};
    QTest::addRow("add from a file") << QStringList{"add", "X", input};
    QTest::addRow("set") << QStringList{"set", "Dev", input};
    QTest::addRow("remove") << QStringList{"remove", "Dev", "--yes"};
    QTest::addRow("import") << QStringList{"import", input};
    QTest::addRow("export") << QStringList{"export"};
    QTest::addRow("apply") << QStringList{"apply"};
    QTest::addRow("status") << QStringList{"status"};
    QTest::addRow("lookup") << QStringList{"lookup", "api.test"};
    QTest::addRow("refresh") << QStringList{"refresh"};
    QTest::addRow("history") << QStringList{"history"};
    QTest::addRow("restore") << QStringList{"restore", "1", "--yes"};
}

// `sudo -E corvanectl VERB`: one line, status 1, and the user's folder exactly as it was (owners,
// modes, contents, no new file), as is /etc/hosts.
void DataFolderTest::rootRefusesAUsersFolder()
{
    QFETCH(QStringList, args);
    make_user_home();
    const QString input = base_->filePath(QStringLiteral("input.json"));
    QVERIFY(write_file(input, "{\"profiles\": []}"));
    args.replaceInStrings(QStringLiteral("INPUT"), input);
    const QStringList before = snapshot(home_);

    const Run result = run(QStringLiteral(CORVANECTL_EXECUTABLE), args);
    QVERIFY(result.finished);
    QCOMPARE(result.err, refusal(QStringLiteral("corvanectl"), data_folder()));
    QCOMPARE(result.code, 1);
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(snapshot(home_), before);
    QCOMPARE(read_file(HOSTS), ORIGINAL_HOSTS);
}

void DataFolderTest::rootRefusesWhatAnotherUserCanChange_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QByteArray>("line_start");
    const QByteArray owned =
        "corvanectl: the profiles in %1 belong to " + user_name().toUtf8() + ": run corvanectl as ";
    QTest::addRow("user's HOME, no data folder yet") << "no data folder" << owned;
    QTest::addRow("XDG_DATA_HOME in the user's folder") << "xdg" << owned;
    QTest::addRow("user's link on the way to a root folder") << "user link" << owned;
    QTest::addRow("folder others can write")
        << "writable" << QByteArray("corvanectl: the profiles in %1 are not root's alone (other users can change ");
}

// What another user could swap or fill, anywhere from / down to the data folder, is theirs: refused
// before anything is created in it.
void DataFolderTest::rootRefusesWhatAnotherUserCanChange()
{
    QFETCH(QString, layout);
    QFETCH(QByteArray, line_start);
    QString folder = data_folder();
    QString watched = home_;
    if (layout == QLatin1String("no data folder")) {
        make_user_home(false);
    } else if (layout == QLatin1String("xdg")) {
        make_user_home();
        xdg_data_home_ = home_ + QStringLiteral("/.local/share");
        home_ = base_->filePath(QStringLiteral("root-home"));
        QVERIFY(QDir().mkpath(home_));
    } else if (layout == QLatin1String("user link")) {
        // Root's own folders, reached through .local, a link the user made.
        make_root_home();
        const QString real = base_->filePath(QStringLiteral("real-local"));
        QVERIFY(QDir().rename(home_ + QStringLiteral("/.local"), real));
        QVERIFY(QFile::link(real, home_ + QStringLiteral("/.local")));
        QVERIFY(give_to_user(home_ + QStringLiteral("/.local")));
        watched = base_->path();
    } else {
        make_root_home();
        QCOMPARE(::chmod(encoded(home_ + QStringLiteral("/.local/share")).constData(), 0777), 0);
    }
    const QStringList before = snapshot(watched);

    for (const QStringList& args : {QStringList{"add", "X"}, QStringList{"list"}}) {
        const Run result = run(QStringLiteral(CORVANECTL_EXECUTABLE), args);
        QVERIFY(result.finished);
        QCOMPARE(result.code, 1);
        QVERIFY2(result.err.startsWith(QString::fromUtf8(line_start).arg(folder).toUtf8()), result.err.constData());
        QVERIFY2(result.err.endsWith("; it asks for the administrator password when it writes /etc/hosts\n"),
                 result.err.constData());
        QCOMPARE(result.err.count('\n'), 1);
        QCOMPARE(snapshot(watched), before);
    }
}

void DataFolderTest::windowAsRootRefusesAUsersFolder_data()
{
    QTest::addColumn<bool>("with_data_folder");
    QTest::addRow("data folder there") << true;
    QTest::addRow("no data folder yet") << false;
}

// `sudo -E corvane`: the window never opens on a user's folder; it says why before anything is touched.
void DataFolderTest::windowAsRootRefusesAUsersFolder()
{
    QFETCH(bool, with_data_folder);
    make_user_home(with_data_folder);
    const QStringList before = snapshot(home_);

    window_started_ = true;  // should it start after all, its helper is stopped
    const Run result = run(QStringLiteral(CORVANE_EXECUTABLE), {});
    QVERIFY2(result.finished, "the window started as root on the user's folder");
    QCOMPARE(result.err, refusal(QStringLiteral("corvane"), data_folder()));
    QCOMPARE(result.code, 1);
    QCOMPARE(snapshot(home_), before);
}

void DataFolderTest::rootNeverFollowsALinkInItsOwnFolder_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addRow("list") << QStringList{"list"} << 0;
    QTest::addRow("add") << QStringList{"add", "X"} << 1;
    QTest::addRow("enable") << QStringList{"enable", "Victim"} << 1;
}

// Root's own store swapped for a link (as a user racing root would leave it): root reads and writes
// relative to its folder and refuses the link; the file it points to is neither read nor written.
void DataFolderTest::rootNeverFollowsALinkInItsOwnFolder()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    make_root_home();
    const QString victim = base_->filePath(QStringLiteral("victim"));
    QVERIFY(ProfileStore(victim.toStdString())
                .save({fixed_profile("22222222-2222-4222-8222-222222222222", "Victim", "10.0.0.9 victim.test\n")}));
    const QByteArray victim_bytes = read_file(victim);
    QVERIFY(QFile::remove(store()));
    QVERIFY(QFile::link(victim, store()));

    const Run result = run(QStringLiteral(CORVANECTL_EXECUTABLE), args);
    QVERIFY(result.finished);
    QCOMPARE(result.code, code);
    QVERIFY2(result.err.contains(store().toUtf8() + " is a symbolic link, which Corvane does not follow when it runs "
                                                    "as root"),
             result.err.constData());
    QVERIFY2(!result.out.contains("Victim"), result.out.constData());
    QCOMPARE(read_file(victim), victim_bytes);
    QCOMPARE(QFile::symLinkTarget(store()), victim);
    QCOMPARE(read_file(HOSTS), ORIGINAL_HOSTS);
}

// The user's own corvanectl keeps following a store kept in a dotfiles folder.
void DataFolderTest::usersOwnStoreLinkIsStillFollowed()
{
    make_user_home();
    const QString dotfiles = home_ + QStringLiteral("/dotfiles");
    QVERIFY(QDir().mkpath(dotfiles));
    QVERIFY(QFile::rename(store(), dotfiles + QStringLiteral("/corvane.json")));
    QVERIFY(QFile::link(QStringLiteral("../../../dotfiles/corvane.json"), store()));
    QVERIFY(give_to_user(dotfiles));
    QVERIFY(give_to_user(store()));

    const Run added = run(QStringLiteral(CORVANECTL_EXECUTABLE), {"add", "X"}, USER);
    QVERIFY(added.finished);
    QVERIFY2(added.code == 0, added.err.constData());
    QVERIFY(QFileInfo(store()).isSymLink());
    const Run listed = run(QStringLiteral(CORVANECTL_EXECUTABLE), {"list"}, USER);
    QVERIFY2(listed.out.contains("Dev") && listed.out.contains("X"), listed.out.constData());
    QVERIFY(read_file(dotfiles + QStringLiteral("/corvane.json")).contains("\"X\""));
}

void DataFolderTest::storeThatIsNotARegularFileEndsPromptly_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("as_user");
    QTest::addColumn<QByteArray>("reason");
    QTest::addRow("FIFO, root") << "fifo" << false << QByteArray("is not a regular file");
    QTest::addRow("FIFO, user") << "fifo" << true << QByteArray("is not a regular file");
    QTest::addRow("link to /dev/zero, user") << "zero" << true << QByteArray("is not a regular file");
    QTest::addRow("link to /dev/zero, root") << "zero" << false << QByteArray("is a symbolic link");
    QTest::addRow("larger than the cap, root") << "oversized" << false << QByteArray("is larger than 256 MiB");
}

// list, enable and the window each end (or, the window, come up) promptly and say what is wrong with
// the store; none waits on a FIFO or reads a device until memory runs out.
void DataFolderTest::storeThatIsNotARegularFileEndsPromptly()
{
    QFETCH(QString, kind);
    QFETCH(bool, as_user);
    QFETCH(QByteArray, reason);
    const uid_t as = as_user ? USER : 0;
    if (as_user)
        make_user_home();
    else
        make_root_home();
    QVERIFY(QFile::remove(store()));
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(encoded(store()).constData(), 0600), 0);
    else if (kind == QLatin1String("zero"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), store()));
    else
        QVERIFY(write_file(store(), {}) && QFile(store()).resize(OVERSIZED));
    if (as_user)
        QVERIFY(give_to_user(store()));
    const QByteArray said = store().toUtf8();

    const Run listed = run(QStringLiteral(CORVANECTL_EXECUTABLE), {"list"}, as);
    QVERIFY2(listed.finished, "list hung");
    QCOMPARE(listed.code, 0);
    QVERIFY2(listed.err.startsWith("corvanectl: warning: ") && listed.err.contains(said) && listed.err.contains(reason),
             listed.err.constData());

    const Run enabled = run(QStringLiteral(CORVANECTL_EXECUTABLE), {"enable", "Dev"}, as);
    QVERIFY2(enabled.finished, "enable hung");
    QCOMPARE(enabled.code, 1);
    QVERIFY2(enabled.err.contains(said) && enabled.err.contains(reason), enabled.err.constData());
    QCOMPARE(read_file(HOSTS), ORIGINAL_HOSTS);

    const Run window = run_window_until(reason, as);
    QVERIFY2(window.finished, ("the window did not come up with the reason: " + window.out + window.err).constData());
    QVERIFY2(window.out.contains(said), window.out.constData());
}

void DataFolderTest::importRefusesWhatNeverEnds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("reason");
    QTest::addRow("FIFO") << "fifo" << QByteArray("is not a regular file; give '-' to read standard input");
    QTest::addRow("/dev/zero") << "zero" << QByteArray("'/dev/zero' is not a regular file");
    QTest::addRow("larger than the cap") << "oversized" << QByteArray("is larger than 256 MiB");
    QTest::addRow("standard input that never ends") << "stdin" << QByteArray("standard input is larger than 256 MiB");
}

// A file to import is refused with a reason, before the store is touched.
void DataFolderTest::importRefusesWhatNeverEnds()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, reason);
    make_root_home();
    const QByteArray store_before = read_file(store());
    QString source = base_->filePath(QStringLiteral("source"));
    QString input_file;
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(encoded(source).constData(), 0600), 0);
    } else if (kind == QLatin1String("zero")) {
        source = QStringLiteral("/dev/zero");
    } else if (kind == QLatin1String("oversized")) {
        QVERIFY(write_file(source, {}));
        QVERIFY(QFile(source).resize(OVERSIZED));
    } else {
        source = QStringLiteral("-");
        input_file = QStringLiteral("/dev/zero");
    }

    const Run result = run(QStringLiteral(CORVANECTL_EXECUTABLE), {"import", source}, 0, input_file);
    QVERIFY2(result.finished, "import hung");
    QCOMPARE(result.code, 1);
    QVERIFY2(result.err.startsWith("corvanectl: ") && result.err.contains(reason), result.err.constData());
    QCOMPARE(result.err.count('\n'), 1);
    QCOMPARE(read_file(store()), store_before);
}

int main(int argc, char** argv)
{
    namespace_problem = QString::fromStdString(
        corvane::test::enter_private_namespace(argv, NAMESPACE_MARK, ORIGINAL_HOSTS.toStdString()));
    QCoreApplication app(argc, argv);
    DataFolderTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_data_folder.moc"
