// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/text/text.h"

#include <QtTest>

#include <string>

using namespace corvane;

namespace {

// The whole length is copied, so a NUL byte inside the data survives.
std::string bytes(const QByteArray& data)
{
    return data.toStdString();
}

}  // namespace

// Checks trimming, line splitting, line ends and UTF-8 validity on raw bytes. Columns are
// QByteArray because a QString would turn invalid UTF-8 into replacement characters before the
// tested function saw it.
class TextTest final : public QObject {
    Q_OBJECT

private slots:
    void trim_removes_exactly_the_white_space_set_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::addRow("ascii blanks") << QByteArray(" \t\n\r\v\f a b \f\v\r\n\t ") << QByteArray("a b");
        QTest::addRow("U+001C..U+001F") << QByteArray("\x1c\x1d\x1e\x1fx\x1f\x1e\x1d\x1c") << QByteArray("x");
        // Each of these characters is two bytes in UTF-8, C2 85 and C2 A0, and must go as a whole
        // from either end.
        QTest::addRow("U+0085 and U+00A0") << QByteArray("\xc2\x85\xc2\xa0x\xc2\xa0\xc2\x85") << QByteArray("x");
        QTest::addRow("U+3000 ideographic space") << QByteArray("\xe3\x80\x80中文\xe3\x80\x80") << QByteArray("中文");
        QTest::addRow("U+1680, U+2000, U+200A")
            << QByteArray("\xe1\x9a\x80\xe2\x80\x80x\xe2\x80\x8a") << QByteArray("x");
        QTest::addRow("U+2028, U+2029, U+202F, U+205F")
            << QByteArray("\xe2\x80\xa8\xe2\x80\xa9x\xe2\x80\xaf\xe2\x81\x9f") << QByteArray("x");
        QTest::addRow("U+200B is not white space")
            << QByteArray("\xe2\x80\x8bx\xe2\x80\x8b") << QByteArray("\xe2\x80\x8bx\xe2\x80\x8b");
        QTest::addRow("U+FEFF is not white space") << QByteArray("\xef\xbb\xbfx") << QByteArray("\xef\xbb\xbfx");
        // The space before the last b also ends the hex escape; without it, b would be read as
        // another hex digit.
        QTest::addRow("interior white space stays")
            << QByteArray("  a \xe3\x80\x80 b  ") << QByteArray("a \xe3\x80\x80 b");
        QTest::addRow("only white space") << QByteArray(" \xc2\xa0\n") << QByteArray("");
        QTest::addRow("empty") << QByteArray("") << QByteArray("");
        // FF never occurs in UTF-8 and C3 lacks its second byte; neither is white space, so only
        // the leading blank goes.
        QTest::addRow("invalid UTF-8 ends are kept") << QByteArray(" \xff x \xc3") << QByteArray("\xff x \xc3");
    }

    void trim_removes_exactly_the_white_space_set()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expected);
        // A named string keeps the bytes alive until the trimmed result has been copied for the
        // comparison.
        const std::string input = bytes(text);
        QCOMPARE(QByteArray::fromStdString(std::string(trim(input))), expected);
    }

    void split_and_join_use_line_feeds_only()
    {
        // Two line feeds give three pieces: what follows the last one counts as a line even when
        // empty, which lets join_lines restore the final line feed.
        QCOMPARE(split_lines("a\nb\n"), (std::vector<std::string_view>{"a", "b", ""}));
        QCOMPARE(split_lines(""), (std::vector<std::string_view>{""}));
        QCOMPARE(split_lines("a\r\nb\rc"), (std::vector<std::string_view>{"a\r", "b\rc"}));
        const std::string text = "x\n\ny\n";
        QCOMPARE(join_lines(split_lines(text)), text);
    }

    void line_ends_normalize_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::addRow("CRLF") << QByteArray("a\r\nb\r\n") << QByteArray("a\nb\n");
        QTest::addRow("lone CR") << QByteArray("a\rb\r") << QByteArray("a\nb\n");
        // The first CR stands alone and the second pairs with the LF, so two line ends come out,
        // not one or three.
        QTest::addRow("CR CR LF") << QByteArray("a\r\r\nb") << QByteArray("a\n\nb");
        QTest::addRow("LF CR") << QByteArray("a\n\rb") << QByteArray("a\n\nb");
        QTest::addRow("LF untouched") << QByteArray("a\nb") << QByteArray("a\nb");
    }

    void line_ends_normalize()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expected);
        QCOMPARE(QByteArray::fromStdString(normalize_line_ends(bytes(text))), expected);
    }

    void utf8_validity_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addRow("ascii") << QByteArray("127.0.0.1 localhost") << true;
        QTest::addRow("chinese and emoji") << QByteArray("中文 \xf0\x9f\x93\x84") << true;
        // The explicit length is needed: without it the array would stop at the NUL and hold only
        // "a".
        QTest::addRow("nul byte") << QByteArray("a\0b", 3) << true;
        QTest::addRow("stray continuation") << QByteArray("abc\x80") << false;
        // C0 AF would decode to 2F, a slash, which must be written as one byte.
        QTest::addRow("overlong slash") << QByteArray("\xc0\xaf") << false;
        // These bytes would decode to U+D800, half of a UTF-16 pair and not a character of its
        // own.
        QTest::addRow("surrogate") << QByteArray("\xed\xa0\x80") << false;
        // Decodes to U+110000, one past the last code point.
        QTest::addRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
        // Sixteen ASCII bytes precede the first two bytes of a three-byte character, so a check
        // that skips ASCII in blocks must still look at the tail.
        QTest::addRow("truncated after long ascii run") << QByteArray("0123456789abcdef\xe4\xb8") << false;
    }

    void utf8_validity()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QCOMPARE(is_valid_utf8(bytes(text)), valid);
    }
};

QTEST_GUILESS_MAIN(TextTest)
#include "core_text_test.moc"
