// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// corvanectl on stores a hand or an older version left behind: odd "checked" values, names with a
// carriage return and their older markers, import files with many renames or half surrogate pairs,
// and a `set` that gives the same hosts file. A separate process on a throw-away store; the cases
// that write /etc/hosts run only as root, in a private mount namespace with a throw-away file.

#include "core/base/constants.h"
#include "core/store/profile.h"
#include "core/store/profile_store.h"
#include "tests/support/private_namespace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

using namespace corvane;

namespace {

constexpr const char* NAMESPACE_MARK = "CORVANE_CLI_HOSTS_MODEL_TEST_NAMESPACE";
const QString HOSTS = QString::fromUtf8(HOSTS_FILE.data(), HOSTS_FILE.size());
const QByteArray ORIGINAL_HOSTS = "127.0.0.1 localhost\n";

const char* const ODD_ID = "11111111-1111-4111-8111-111111111111";
const char* const ON_ID = "22222222-2222-4222-8222-222222222222";
const char* const SHORT_ID = "33333333-3333-4333-8333-333333333333";
const char* const LONG_ID = "44444444-4444-4444-8444-444444444444";
const char* const MINE_ID = "55555555-5555-4555-8555-555555555555";

QString namespace_problem;

#define NEED_NAMESPACE()                                                                                               \
    do {                                                                                                               \
        if (!namespace_problem.isEmpty())                                                                              \
            QSKIP(qPrintable("writes /etc/hosts: " + namespace_problem));                                              \
    } while (false)

Profile fixed_profile(const char* id, std::string name, std::string content, bool checked)
{
    Profile p = make_profile(std::move(name), std::move(content));
    p["id"] = id;
    set_profile_checked(p, checked);
    return p;
}

QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

struct Run {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

struct FileStamp {
    ino_t inode = 0;
    timespec modified{};
    bool operator==(const FileStamp& other) const
    {
        return inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

FileStamp stamp_of(const QString& path)
{
    struct stat info {};
    ::stat(path.toLocal8Bit().constData(), &info);
    return {info.st_ino, info.st_mtim};
}

}  // namespace

class HostsModelTest final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void onlyTrueSwitchesAProfileOn_data();
    void onlyTrueSwitchesAProfileOn();
    void importCountsHalfSurrogatePairs();
    void importMovesEveryRenamedProfilesMarkers();

    void setThatGivesTheSameFileLeavesItAlone();
    void disablingAShortNameLeavesALongerNamesOlderMarkers();

private:
    Run run(const QStringList& args, const QByteArray& input = {});
    QString store_path() const { return home_->filePath(".local/share/Corvane/data.json"); }
    void write_store(const ProfileList& profiles);
    ProfileList load_store() const;
    int history_count();

    std::unique_ptr<QTemporaryDir> home_;
};

void HostsModelTest::init()
{
    home_ = std::make_unique<QTemporaryDir>();
    QVERIFY(home_->isValid());
    QDir().mkpath(QFileInfo(store_path()).path());
    if (namespace_problem.isEmpty())
        write_file(HOSTS, ORIGINAL_HOSTS);
}

void HostsModelTest::cleanup()
{
    home_.reset();
}

Run HostsModelTest::run(const QStringList& args, const QByteArray& input)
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
    process.closeWriteChannel();
    process.waitForFinished(60000);
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

void HostsModelTest::write_store(const ProfileList& profiles)
{
    QVERIFY(ProfileStore(store_path().toStdString()).save(profiles).has_value());
}

ProfileList HostsModelTest::load_store() const
{
    ProfileStore store(store_path().toStdString());
    return store.load().profiles;
}

int HostsModelTest::history_count()
{
    const Run listed = run({"history", "--json"});
    return listed.code == 0 ? int(QJsonDocument::fromJson(listed.out).array().size()) : -1;
}

// A hand-edited "checked" that is not the value true leaves the profile off everywhere: the list,
// the hosts file that apply writes. The value itself stays in the store through every save until
// the profile is switched.
void HostsModelTest::onlyTrueSwitchesAProfileOn_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("text false") << QByteArray("\"false\"");
    QTest::newRow("text") << QByteArray("\"e\"");
    QTest::newRow("one") << QByteArray("1");
    QTest::newRow("one float") << QByteArray("1.0");
    QTest::newRow("NaN") << QByteArray("NaN");
    QTest::newRow("list") << QByteArray("[\n        0\n      ]");
}

void HostsModelTest::onlyTrueSwitchesAProfileOn()
{
    QFETCH(QByteArray, value);
    const QByteArray store = QByteArray("{\n  \"profiles\": [\n    {\n      \"id\": \"") + ODD_ID +
                             "\",\n      \"name\": \"Odd\",\n      \"content\": \"10.0.0.5 odd.test\",\n"
                             "      \"checked\": " +
                             value + "\n    },\n    {\n      \"id\": \"" + ON_ID +
                             "\",\n      \"name\": \"On\",\n      \"content\": \"10.0.0.6 on.test\",\n"
                             "      \"checked\": true\n    }\n  ]\n}";
    write_file(store_path(), store);

    const Run listed = run({"list"});
    QCOMPARE(listed.code, 0);
    QVERIFY2(listed.out.startsWith(QByteArray("off  ") + ODD_ID), listed.out.constData());
    QVERIFY(listed.out.contains(QByteArray("on   ") + ON_ID));
    const Run json = run({"list", "--json"});
    QCOMPARE(QJsonDocument::fromJson(json.out).array()[0].toObject().value("checked"), QJsonValue(false));

    // A change elsewhere writes the store again: the odd value goes back as it was.
    QCOMPARE(run({"add", "Other"}).code, 0);
    QVERIFY2(read_file(store_path()).startsWith(store.chopped(6)), read_file(store_path()).constData());

    if (!namespace_problem.isEmpty())
        QSKIP(qPrintable("the rest writes /etc/hosts: " + namespace_problem));
    QCOMPARE(run({"apply"}).code, 0);
    QVERIFY(read_file(HOSTS).contains("10.0.0.6 on.test"));
    QVERIFY(!read_file(HOSTS).contains("odd.test"));
    const Run off = run({"disable", "Odd"});
    QCOMPARE(off.code, 0);
    QVERIFY2(off.out.contains("Odd is already off"), off.out.constData());
    QVERIFY(read_file(store_path()).contains("\"checked\": " + value));

    QCOMPARE(run({"enable", "Odd"}).code, 0);
    QVERIFY(read_file(HOSTS).contains("# [Profile: Odd]\n10.0.0.5 odd.test\n#\n"));
    QVERIFY(profile_checked(load_store()[0]));
}

void HostsModelTest::importCountsHalfSurrogatePairs()
{
    write_store({});
    const Run imported =
        run({"import", "-"}, R"({"profiles": [{"name": "S", "content": "\ud800 a \udc00 b \ud83d\ude00"}]})");
    QCOMPARE(imported.code, 0);
    QVERIFY2(imported.out.contains("Imported 1 new profile; 2 \\u escapes of half a surrogate pair read as U+FFFD"),
             imported.out.constData());
    QCOMPARE(std::string(profile_content(load_store()[0])),
             std::string("\xEF\xBF\xBD a \xEF\xBF\xBD b \xF0\x9F\x98\x80"));

    const Run one = run({"import", "-"}, R"([{"name": "T", "content": "\udfff"}])");
    QVERIFY2(one.out.contains("1 \\u escape of half a surrogate pair read as U+FFFD"), one.out.constData());
    const Run none = run({"import", "-"}, R"([{"name": "U", "content": "\ud83d\ude00"}])");
    QCOMPARE(none.out, QByteArray("Imported 1 new profile\n"));
}

// An import that renames several profiles at once moves each one's markers to its own new name,
// however the old and new names overlap, swapped names included.
void HostsModelTest::importMovesEveryRenamedProfilesMarkers()
{
    write_store({fixed_profile(SHORT_ID, "A", "10.0.0.1 a.test", false),
                 fixed_profile(LONG_ID, "A] b", "10.0.0.2 b.test", false),
                 fixed_profile(MINE_ID, "Mine",
                               "# [DisabledBy:A] 1.1.1.1 a.test\n# [DisabledBy:A] b] 2.2.2.2 b.test\n"
                               "# [DisabledBy:Gone] 3.3.3.3 c.test",
                               false)});
    const QByteArray file =
        QByteArray(R"([{"id": ")") + SHORT_ID + R"(", "name": "A] b"}, {"id": ")" + LONG_ID + R"(", "name": "A"}])";
    const Run imported = run({"import", "--replace", "-"}, file);
    QCOMPARE(imported.code, 0);
    const ProfileList profiles = load_store();
    QCOMPARE(std::string(profile_name(profiles[0])), std::string("A] b"));
    QCOMPARE(std::string(profile_name(profiles[1])), std::string("A"));
    QCOMPARE(std::string(profile_content(profiles[2])),
             std::string("# [DisabledBy:A] b] 1.1.1.1 a.test\n# [DisabledBy:A] 2.2.2.2 b.test\n"
                         "# [DisabledBy:Gone] 3.3.3.3 c.test"));
}

// `set` of an enabled profile with a text that composes to the same hosts file (its lines are
// trimmed there) saves the store but neither writes the file nor keeps a new version.
void HostsModelTest::setThatGivesTheSameFileLeavesItAlone()
{
    NEED_NAMESPACE();
    write_store({fixed_profile(ON_ID, "On", "10.0.0.6 on.test", false)});
    QCOMPARE(run({"enable", "On"}).code, 0);
    const QByteArray hosts = read_file(HOSTS);
    const FileStamp stamp = stamp_of(HOSTS);
    const int versions = history_count();
    QVERIFY(versions > 0);

    const Run same = run({"set", "On", "-"}, "\n\n  10.0.0.6 on.test\n\n");
    QCOMPARE(same.code, 0);
    QVERIFY(same.out.contains("Saved On"));
    QCOMPARE(std::string(profile_content(load_store()[0])), std::string("\n\n  10.0.0.6 on.test\n\n"));
    QCOMPARE(read_file(HOSTS), hosts);
    QVERIFY(stamp_of(HOSTS) == stamp);
    QCOMPARE(history_count(), versions);

    QCOMPARE(run({"set", "On", "-"}, "10.0.0.7 on.test\n").code, 0);
    QVERIFY(read_file(HOSTS).contains("# [Profile: On]\n10.0.0.7 on.test\n#\n"));
    QCOMPARE(history_count(), versions + 1);
}

// A name with a carriage return, kept from before names were checked, left its lines switched off
// with the return in place. Disabling a profile whose name begins that marker leaves them off, and
// they come back whole when their own profile is disabled.
void HostsModelTest::disablingAShortNameLeavesALongerNamesOlderMarkers()
{
    NEED_NAMESPACE();
    const std::string long_line = "# [DisabledBy:a] b\rc] 10.0.0.9 y.test";
    write_store({fixed_profile(LONG_ID, "a] b\rc", "10.0.0.8 y.test", true),
                 fixed_profile(SHORT_ID, "a", "10.0.0.7 x.test", true),
                 fixed_profile(MINE_ID, "Mine", long_line + "\n# [DisabledBy:a] 10.0.0.1 x.test", true)});
    QCOMPARE(run({"apply"}).code, 0);

    QCOMPARE(run({"disable", "a"}).code, 0);
    QCOMPARE(std::string(profile_content(load_store()[2])), long_line + "\n10.0.0.1 x.test");
    QVERIFY(read_file(HOSTS).contains("\n10.0.0.1 x.test\n"));
    QVERIFY(read_file(HOSTS).contains(QByteArray::fromStdString("\n" + long_line + "\n")));

    QCOMPARE(run({"rename", "a", "z"}).code, 0);
    QCOMPARE(std::string(profile_content(load_store()[2])), long_line + "\n10.0.0.1 x.test");

    QCOMPARE(run({"disable", LONG_ID}).code, 0);
    QCOMPARE(std::string(profile_content(load_store()[2])), std::string("10.0.0.9 y.test\n10.0.0.1 x.test"));
}

int main(int argc, char** argv)
{
    namespace_problem = QString::fromStdString(
        corvane::test::enter_private_namespace(argv, NAMESPACE_MARK, ORIGINAL_HOSTS.toStdString()));
    QCoreApplication app(argc, argv);
    HostsModelTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_corvanectl_hosts_model.moc"
