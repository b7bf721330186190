#include "host_lookup.h"

#include <QtTest>

using namespace corvane;

namespace {

// One lookup as a compact text per line: "<number> <role> <family> <source>[ by <marker name>]".
QStringList described(std::string_view text, std::string_view name)
{
    QStringList out;
    for (const HostLine& line : lookup_host(text, name)) {
        static const char* roles[] = {"answers", "shadowed", "switched_off", "bad_address"};
        static const char* families[] = {"none", "ipv4", "ipv6"};
        QString entry = QStringLiteral("%1 %2 %3 %4")
                            .arg(line.line_number)
                            .arg(roles[int(line.role)], families[int(line.family)],
                                 line.in_profile ? QString::fromStdString("[" + line.profile + "]") : "base");
        if (line.role == HostLineRole::switched_off)
            entry += " by " + QString::fromStdString(line.disabled_by);
        out << entry;
    }
    return out;
}

const std::string HOSTS = "127.0.0.1 localhost\n"
                          "# [DisabledBy:Dev] 10.0.0.9 api.test\n"
                          "::1 localhost api.test\n"
                          "\n"
                          "# === BEGIN CORVANE PROFILES ===\n"
                          "# 此区块由 Corvane 自动管理，请勿手动修改\n"
                          "# [Profile: Dev]\n"
                          "10.0.0.1 api.test # api.test again\n"
                          "  # [DisabledBy:Other] 10.0.0.5   API.TEST\n"
                          "#\n"
                          "# [Profile: Dev Copy]\n"
                          "10.0.0.2 www.test api.test\r\n"
                          "fe80::1 api.test\n"
                          "not-an-address api.test\n"
                          "#\n"
                          "# === END CORVANE PROFILES ===\n";

}  // namespace

class HostLookupTest final : public QObject {
    Q_OBJECT

private slots:
    void rolesAndSources_data();
    void rolesAndSources();
    void theLineIsGivenAsItStands();
};

void HostLookupTest::rolesAndSources_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");

    const QString hosts = QString::fromStdString(HOSTS);
    QTest::newRow("every kind of line") << hosts << "api.test"
                                        << QStringList{"2 switched_off ipv4 base by Dev", "3 answers ipv6 base",
                                                       "8 answers ipv4 [Dev]", "9 switched_off ipv4 [Dev] by Other",
                                                       "12 shadowed ipv4 [Dev Copy]", "13 shadowed ipv6 [Dev Copy]",
                                                       "14 bad_address none [Dev Copy]"};
    QTest::newRow("case does not matter, as for the resolver") << hosts << "LOCALHOST"
                                                               << QStringList{"1 answers ipv4 base", "3 answers ipv6 base"};
    QTest::newRow("a name only in a comment") << "10.0.0.1 a.test # b.test\n" << "b.test" << QStringList{};
    QTest::newRow("a name only in the address field") << "api.test 10.0.0.1\n" << "api.test" << QStringList{};
    QTest::newRow("a marker without its closing bracket is a plain comment")
        << "# [DisabledBy:Dev 10.0.0.1 a.test\n" << "a.test" << QStringList{};
    QTest::newRow("lines after a stray end marker are base text again")
        << "# === BEGIN CORVANE PROFILES ===\n# [Profile: P]\n1.1.1.1 a.test\n# === END CORVANE PROFILES ===\n"
           "2.2.2.2 a.test\n"
        << "a.test" << QStringList{"3 answers ipv4 [P]", "5 shadowed ipv4 base"};
}

void HostLookupTest::rolesAndSources()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    QCOMPARE(described(text.toStdString(), name.toStdString()), expected);
}

void HostLookupTest::theLineIsGivenAsItStands()
{
    const std::vector<HostLine> found = lookup_host(HOSTS, "www.test");
    QCOMPARE(found.size(), std::size_t(1));
    QCOMPARE(found[0].line, std::string("10.0.0.2 www.test api.test"));  // without its carriage return
    QCOMPARE(found[0].address, std::string("10.0.0.2"));
    const std::vector<HostLine> off = lookup_host(HOSTS, "api.test");
    QCOMPARE(off[3].address, std::string("10.0.0.5"));  // of the line behind the marker
}

QTEST_GUILESS_MAIN(HostLookupTest)
#include "core_host_lookup_test.moc"
