// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A composed text kept compressed: it reads back byte for byte, from any offset, however it was
// written into the packer.
#include "core/base/constants.h"
#include "core/history/packed_text.h"
#include "core/hosts/app_state.h"
#include "core/hosts/hosts_document.h"
#include "core/store/profile.h"

#include <QtTest>

#include <random>
#include <string>

using namespace corvane;
using namespace corvane::history;

Q_DECLARE_METATYPE(std::string)

namespace {

constexpr std::size_t BLOCK = PackedText::BLOCK_BYTES;

std::string block_list(std::size_t bytes)
{
    std::string text;
    for (int n = 0; text.size() < bytes; ++n)
        text += "0.0.0.0 ad-" + std::to_string(n) + ".tracker-" + std::to_string(n % 997) + ".example.com\n";
    text.resize(bytes);
    return text;
}

// Bytes that do not compress, so a block's packed form is larger than the block.
std::string noise(std::size_t bytes)
{
    std::mt19937 random(7);
    std::string text(bytes, '\0');
    for (char& c : text)
        c = char(random());
    return text;
}

}  // namespace

class PackedTextTest final : public QObject {
    Q_OBJECT

private slots:
    void reads_back_from_any_offset_data();
    void reads_back_from_any_offset();
    void composed_text_packs_to_the_same_bytes();
};

void PackedTextTest::reads_back_from_any_offset_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<int>("append_size");  // 0: the whole text in one append
    QTest::addRow("empty") << std::string() << 0;
    QTest::addRow("one line") << std::string("127.0.0.1 localhost\n") << 0;
    QTest::addRow("exactly one block") << block_list(BLOCK) << 0;
    QTest::addRow("one byte over a block") << block_list(BLOCK + 1) << 0;
    QTest::addRow("a long run in one append") << block_list(5 * BLOCK + 123) << 0;
    QTest::addRow("many small appends") << block_list(3 * BLOCK + 7) << 37;
    QTest::addRow("appends that straddle blocks") << block_list(4 * BLOCK) << int(BLOCK / 3 + 1);
    QTest::addRow("bytes that do not compress") << noise(2 * BLOCK + 5) << 4096;
}

void PackedTextTest::reads_back_from_any_offset()
{
    QFETCH(std::string, text);
    QFETCH(int, append_size);

    PackedTextWriter writer;
    const std::string_view whole(text);
    const std::size_t step = append_size > 0 ? std::size_t(append_size) : std::max<std::size_t>(whole.size(), 1);
    for (std::size_t at = 0; at < whole.size(); at += step)
        writer.sink().append(whole.substr(at, step));
    const PackedText packed = writer.finish();

    QCOMPARE(packed.size(), text.size());
    QVERIFY(packed.unpack() == text);

    // Reads jump back and forth between blocks, as a send resumed after a short write and a second
    // reader do.
    PackedText::Reader reader(packed);
    std::mt19937 random(11);
    for (int i = 0; i < 200 && !text.empty(); ++i) {
        const std::size_t offset = random() % text.size();
        const std::string_view piece = reader.read_at(offset);
        QVERIFY(!piece.empty());
        QVERIFY(piece.size() <= BLOCK);
        QVERIFY(piece == whole.substr(offset, piece.size()));
    }
    QVERIFY(reader.read_at(text.size()).empty());
}

void PackedTextTest::composed_text_packs_to_the_same_bytes()
{
    AppState state;
    state.base_system_hosts = "127.0.0.1 localhost\n# " + std::string(BEGIN_MARKER) + " look-alike\n";
    Profile large = make_profile("Blocks", block_list(3 * BLOCK));
    set_profile_checked(large, true);
    Profile off = make_profile("Off", "10.0.0.1 off.test\n");
    Profile small = make_profile("Dev", "10.0.0.2 dev.test\r\n" + std::string(END_MARKER) + "\n");
    set_profile_checked(small, true);
    state.profiles = {large, off, small};

    PackedTextWriter writer;
    state.compose(writer.sink());
    const PackedText packed = writer.finish();
    const std::string expected = state.compose();
    QVERIFY(packed.unpack() == expected);
    // What the window gains by keeping the text packed: a block list shrinks several times over.
    QVERIFY(packed.packed_bytes() * 3 < packed.size());
}

QTEST_APPLESS_MAIN(PackedTextTest)
#include "core_packed_text_test.moc"
