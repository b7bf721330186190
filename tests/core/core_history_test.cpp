// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The hosts file's history: what is kept, how long, how it reads back, the line diff and the
// restore rules shared by the window and corvanectl.
#include "core/base/constants.h"
#include "core/history/history_chunking.h"
#include "core/history/history_restore.h"
#include "core/history/history_store.h"
#include "core/history/hosts_comparison.h"
#include "core/hosts/app_state.h"
#include "core/hosts/hosts_document.h"
#include "core/store/profile.h"
#include "core/text/text.h"
#include "core/text/text_source.h"
#include "tests/core/file_size_limit.h"

#include <QtTest>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>

using namespace corvane;
using namespace corvane::history;
using corvane::test::FileSizeLimit;

// Checks the history store, the chunk splitter, the line diff and the restore plan against texts
// built in memory. Generated lists go in whole or through a source that hands them out in parts.
// The results are compared byte for byte with the input, with a second store or with a row of
// expected values. Where a test needs a store it makes its own in a temporary folder, so tests
// share nothing but the constants and helpers and can run alone or in any order. The diff tests
// check that the rows are well formed before they count them.
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(std::optional<std::size_t>)
Q_DECLARE_METATYPE(std::optional<std::string>)

namespace {

// Together with BLOCK_TAIL this frames a managed block written by hand. The head makes two lines
// and the tail one, so a block around three lines of profile text shows as six rows in the diff
// tests.
const std::string BLOCK_HEAD = std::string(BEGIN_MARKER) + "\n" + std::string(MANAGED_BLOCK_NOTICE) + "\n";
const std::string BLOCK_TAIL = std::string(END_MARKER) + "\n";

std::string block_list(int lines, int changed_line = -1, int change = 0)
{
    std::string text;
    for (int n = 0; n < lines; ++n) {
        text += "0.0.0.0 ad-" + std::to_string(n) + ".tracker-" + std::to_string(n % 997) + ".example.com";
        // The edit makes its line longer and so shifts every byte after it: ` edit-1` moves the
        // rest of the text by 7 bytes. Two lists that differ in one edit therefore still have all
        // other lines in common, but at other offsets.
        if (n == changed_line)
            text += " edit-" + std::to_string(change);
        text += '\n';
    }
    return text;
}

// Replaces a file of the same name. The stream is a temporary, closed and flushed at the end of
// its statement, so the bytes are on disk before the path is returned. Binary mode keeps line ends
// as given.
std::string write_file(const QTemporaryDir& dir, const char* name, const std::string& bytes)
{
    const std::string path = dir.filePath(name).toStdString();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Keeps only the nine permission bits. A file that cannot be examined gives 0xFFFF, which no
// masked mode can equal (the highest is 0777, or 511), so a missing file fails the comparison
// instead of passing by chance.
unsigned mode_of(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0xFFFF;
}

// Keeps the order in which the store lists its entries, newest first, and writes the original as
// 0. A list that cannot be read gives an empty result, which fails against the non-empty lists the
// tests expect.
std::vector<std::uint64_t> numbers(const HistoryStore& store)
{
    std::vector<HistoryEntry> entries;
    if (!store.list(entries))
        return {};
    std::vector<std::uint64_t> out;
    for (const HistoryEntry& entry : entries)
        out.push_back(entry.original ? 0 : entry.number);
    return out;
}

// Sets the checked state through set_profile_checked after the profile is made, the same call the
// restore tests use to switch profiles later.
Profile profile(std::string name, std::string content, bool checked)
{
    Profile p = make_profile(std::move(name), std::move(content));
    set_profile_checked(p, checked);
    return p;
}

// A text handed out at most `part` bytes at a time (0: all the rest at once) from one buffer that
// is scribbled over on every call, as a decompressing source's would be, so a reader that keeps a
// view past the next call reads garbage. From the second reading on (a read that goes back) it
// may hand out `later` instead, and it may claim a size it does not hold.
class PartSource final : public TextSource {
public:
    PartSource(std::string text, std::size_t part) : text_(std::move(text)), part_(part) {}

    // Used up by the first read that does not move forward, so the text is swapped at most once in
    // the life of the source.
    std::optional<std::string> later;
    // Changes only what size() answers. read_at goes on serving the real text, so a reader that
    // trusts the size finds a byte too many or too few.
    std::optional<std::size_t> claimed_size;

    std::size_t size() const override { return claimed_size ? *claimed_size : text_.size(); }
    std::string_view read_at(std::size_t offset) override
    {
        // A reading that moves forward raises the offset on every call, so an offset at or below
        // the last one means the reader went back. The swap comes before the bytes are copied, so
        // the very read that goes back already sees the new text. For a text served in one part,
        // both readings start at 0, which is why the test is `<=` and not `<`.
        if (last_offset_ && offset <= *last_offset_ && later) {
            text_ = *later;
            later.reset();
        }
        last_offset_ = offset;
        // The old bytes are spoiled even when the read is past the end and returns nothing, so a
        // view kept from the previous call is caught in that case too.
        std::fill(buffer_.begin(), buffer_.end(), '#');
        // Ends the text for the reader and also guards the subtraction below, which would wrap
        // round to a huge number for an offset past the end.
        if (offset >= text_.size())
            return {};
        const std::size_t rest = text_.size() - offset;
        buffer_.assign(text_, offset, part_ == 0 ? rest : std::min(part_, rest));
        return buffer_;
    }

private:
    std::string text_;
    std::size_t part_;
    std::string buffer_;
    // Empty until the first read, so that the first read at offset 0 is not taken for one that
    // goes back.
    std::optional<std::size_t> last_offset_;
};

// Lines around and past the piece limit, exactly at it and one byte either side.
std::string long_lines()
{
    // The `z` line with its line feed is exactly MAX_CHUNK bytes, the `w` line is one byte over
    // because of its line feed, and the `v` line is already over without it. The last run, of
    // three times the limit, has no line feed at all, so the text also ends inside a long line.
    return block_list(3'000) + std::string(2 * MAX_CHUNK + 5, 'y') + "\n" + block_list(100) +
           std::string(MAX_CHUNK - 1, 'z') + "\n" + std::string(MAX_CHUNK, 'w') + "\n" +
           std::string(MAX_CHUNK + 1, 'v') + "\n" + block_list(500) + std::string(3 * MAX_CHUNK, 'u');
}

// Puts a carriage return before each line feed and leaves an unterminated last line as it is. The
// input must have plain line feeds: a text that is CRLF already would get two carriage returns a
// line.
std::string crlf(std::string text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Every file of a history folder but its lock, by path inside it.
std::map<std::string, std::string> folder_files(const std::string& folder)
{
    // Keyed by the path relative to the folder, so two stores in different places can be compared,
    // and so can one store before and after a call that must change nothing.
    std::map<std::string, std::string> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        if (!item.is_regular_file() || item.path().extension() == ".lock")
            continue;
        std::ifstream in(item.path(), std::ios::binary);
        files[std::filesystem::relative(item.path(), folder).string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

}  // namespace

// Qt Test calls a `_data` slot before the slot it is named after, then runs that slot once for
// each row. A failed QVERIFY or QCOMPARE returns from the slot at once, so later checks may rely
// on earlier ones, such as equal sizes before an index is used.
class HistoryTest final : public QObject {
    Q_OBJECT

private slots:
    void chunksAreStableAroundAnEdit();
    void piecesEndWhereTheyAlwaysDid_data();
    void piecesEndWhereTheyAlwaysDid();
    void splitterCutsAsTheWholeTextDoesWhateverTheParts_data();
    void splitterCutsAsTheWholeTextDoesWhateverTheParts();
    void recordFromPartsWritesTheSameFiles_data();
    void recordFromPartsWritesTheSameFiles();
    void recordRefusesASourceThatIsNotWhatItSays_data();
    void recordRefusesASourceThatIsNotWhatItSays();
    void versionCutShortByAFullDiskAddsNothing();
    void textsReadBackByteForByte_data();
    void textsReadBackByteForByte();
    void originalIsKeptOnlyBeforeTheFirstWrite_data();
    void originalIsKeptOnlyBeforeTheFirstWrite();
    void originalOutlivesEveryPrune();
    void limitsPruneTheOldestFirst_data();
    void limitsPruneTheOldestFirst();
    void equalTextAddsNoVersion();
    void manySmallEditsOfALargeListStayCheap();
    void switchingAListOnAndOffStoresItOnce();
    void folderAndFilesAreTheUsersAlone();
    void diffMarksLinesAndSetsTheBlockApart_data();
    void diffMarksLinesAndSetsTheBlockApart();
    void diffOfLargeUnrelatedTextsFallsBack();
    void diffOfALargeListIsRightToItsEdges_data();
    void diffOfALargeListIsRightToItsEdges();
    void differUsedAgainGivesTheSameRows();
    void restoringTheOriginalGivesItsBytes_data();
    void restoringTheOriginalGivesItsBytes();
    void restoreSwitchesProfilesAndListsMissingOnes();
    void restoreThenUndoGivesBackTheStateBefore();
};

void HistoryTest::chunksAreStableAroundAnEdit()
{
    const std::string before = block_list(50'000);
    const std::string after = block_list(50'000, 25'000, 1);
    const auto a = split_into_chunks(before);
    const auto b = split_into_chunks(after);
    // Gives the bound at the end its meaning: two new pieces are few only if the list has many.
    QVERIFY(a.size() > 50);
    std::string joined;
    for (std::string_view piece : b) {
        QVERIFY(piece.size() <= MAX_CHUNK);
        joined += piece;
    }
    QCOMPARE(joined, after);
    std::set<std::string> old_hashes;
    for (std::string_view piece : a)
        old_hashes.insert(hash_hex(chunk_hash(piece)));
    int fresh = 0;
    for (std::string_view piece : b)
        fresh += old_hashes.count(hash_hex(chunk_hash(piece))) == 0;
    // The edit changes the piece that holds it, and may move one cut point and so change a
    // neighbour. More than that means the cuts depend on the position in the text and not on what
    // is near them.
    QVERIFY2(fresh <= 2, qPrintable(QString::number(fresh)));
}

// Cut points are part of what is on disk: a version shares pieces with versions written by an
// earlier build only while the same text cuts the same way.
void HistoryTest::piecesEndWhereTheyAlwaysDid_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<std::vector<std::size_t>>("sizes");
    // An empty text gives no pieces at all, not one empty piece.
    QTest::newRow("empty") << std::string() << std::vector<std::size_t>{};
    QTest::newRow("short, no final line feed") << std::string("a\nb") << std::vector<std::size_t>{3};
    // The first line is 10 bytes. The next is MAX_CHUNK + 1 with its line feed, so it cannot join
    // the first piece: the cut falls after the short line, the long line is then cut at the limit,
    // and its line feed is left over as a piece of one byte.
    QTest::newRow("a line past the limit after a short one") << "0.0.0.0 x\n" + std::string(MAX_CHUNK, 'y') + "\n"
                                                             << std::vector<std::size_t>{10, MAX_CHUNK, 1};
    // 10 bytes and MAX_CHUNK - 10 fill one piece to the last byte. Without a further byte there is
    // no reason to cut after the short line, unlike in the row above.
    QTest::newRow("a short line, then an unterminated one up to the limit")
        << "0.0.0.0 x\n" + std::string(MAX_CHUNK - 10, 'q') << std::vector<std::size_t>{MAX_CHUNK};
    QTest::newRow("one line of two pieces and a bit")
        << std::string(2 * MAX_CHUNK + 5, 'x') << std::vector<std::size_t>{MAX_CHUNK, MAX_CHUNK, 5};
    // The nine sizes add up to 118,542, the full length of the 3,000 lines. They range from 3,236
    // to 43,318 bytes because the cuts follow the content.
    QTest::newRow("block list") << block_list(3'000)
                                << std::vector<std::size_t>{3236, 8556, 43318, 13280, 13813, 8157, 5320, 7400, 15462};
}

void HistoryTest::piecesEndWhereTheyAlwaysDid()
{
    QFETCH(std::string, text);
    QFETCH(std::vector<std::size_t>, sizes);
    std::vector<std::size_t> got;
    for (std::string_view piece : split_into_chunks(text))
        got.push_back(piece.size());
    // Sizes are enough to pin the cuts: the pieces follow one another from the start of the text,
    // so equal sizes mean equal end points.
    QCOMPARE(got, sizes);
}

// Crosses every text with every part size, 8 by 6, for 48 rows. Parts of 1 and 7 bytes split
// lines, and parts of 1 split each CRLF pair, while the larger ones hold many lines or even a
// whole text in one call.
void HistoryTest::splitterCutsAsTheWholeTextDoesWhateverTheParts_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<std::size_t>("part");
    const std::vector<std::pair<const char*, std::string>> texts = {
        {"block list", block_list(20'000)},
        {"lines longer than a piece", long_lines()},
        {"no final line feed", block_list(5'000) + "0.0.0.0 last.example.com"},
        {"CRLF", crlf(block_list(5'000))},
        {"empty", std::string()},
        {"a single huge line", std::string(300'000, 'x')},
        {"a single line of exactly two pieces", std::string(2 * MAX_CHUNK, 'x')},
        {"a short line, then an unterminated one up to the limit", "0.0.0.0 x\n" + std::string(MAX_CHUNK - 10, 'q')},
    };
    const std::vector<std::pair<const char*, std::size_t>> parts = {
        {"parts of 1", 1},
        {"parts of 7", 7},
        {"parts of 4096", 4096},
        {"parts of a whole piece", MAX_CHUNK},
        {"parts of 256 KiB", 256 * 1024},
        {"one part", 0},
    };
    for (const auto& [text_name, text] : texts) {
        for (const auto& [part_name, part] : parts)
            QTest::addRow("%s, %s", text_name, part_name) << text << part;
    }
}

// Feeds a text to the splitter part by part and expects the very pieces split_into_chunks gives
// for the whole of it. The two must agree, because a version recorded from a source has to share
// its pieces with one recorded from a string.
void HistoryTest::splitterCutsAsTheWholeTextDoesWhateverTheParts()
{
    QFETCH(std::string, text);
    QFETCH(std::size_t, part);
    std::vector<std::string> pieces;
    // Each piece is copied as it arrives, since the source spoils its buffer at the next read.
    ChunkSplitter splitter([&](std::string_view piece) { pieces.emplace_back(piece); });
    PartSource source(text, part);
    // Moves on by what was really handed out: a text of 10 bytes in parts of 7 is read at 0 and
    // then at 7, where 3 bytes come. An empty text skips the loop, so finish() is then the only
    // call the splitter gets.
    for (std::size_t offset = 0; offset < text.size();) {
        const std::string_view bytes = source.read_at(offset);
        splitter.feed(bytes);
        offset += bytes.size();
    }
    // Tells the splitter that no more bytes come. The last piece cannot be delivered earlier, as
    // until then more bytes could still belong to it.
    splitter.finish();
    const std::vector<std::string_view> whole = split_into_chunks(text);
    QCOMPARE(pieces.size(), whole.size());
    for (std::size_t i = 0; i < pieces.size(); ++i)
        QVERIFY2(pieces[i] == whole[i], qPrintable(QStringLiteral("piece %1 differs").arg(i)));
    std::string joined;
    for (std::string_view piece : whole) {
        // Rules out empty pieces as well as oversized ones. With the joined text checked below,
        // the pieces cover the whole text once, with no gap or overlap.
        QVERIFY(!piece.empty() && piece.size() <= MAX_CHUNK);
        joined += piece;
    }
    QVERIFY(joined == text);
}

void HistoryTest::recordFromPartsWritesTheSameFiles_data()
{
    QTest::addColumn<std::size_t>("part");
    QTest::newRow("parts of 1") << std::size_t(1);
    QTest::newRow("parts of 7") << std::size_t(7);
    QTest::newRow("parts of 4096") << std::size_t(4096);
    QTest::newRow("parts of 256 KiB") << std::size_t(256 * 1024);
    QTest::newRow("one part") << std::size_t(0);
}

// Records the same texts in two stores, one from strings and one from a source in parts, and
// expects the two folders to hold the same files with the same bytes.
void HistoryTest::recordFromPartsWritesTheSameFiles()
{
    QFETCH(std::size_t, part);
    QTemporaryDir dir;
    const std::string whole_folder = dir.filePath("whole").toStdString();
    const std::string parts_folder = dir.filePath("parts").toStdString();
    HistoryStore whole(whole_folder);
    HistoryStore parts(parts_folder);
    const std::string list = block_list(20'000);
    const std::string edited = block_list(20'000, 7'000, 1);
    // The same text again adds nothing; an edit shares all but a piece or two with the newest; a
    // text that repeats itself stores each piece once.
    const std::vector<std::string> texts = {
        list, list, edited, edited + long_lines(), std::string(), edited + edited, "127.0.0.1 localhost"};
    std::vector<std::uint64_t> numbers_seen;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::uint64_t from_whole = 0;
        std::uint64_t from_parts = 0;
        // The cause and the time are the same for both stores, so that only the way of reading the
        // text could make their files differ.
        const std::string cause = "Typing in Dev " + std::to_string(i);
        QVERIFY(whole.record(texts[i], cause, 100 + std::int64_t(i), &from_whole));
        PartSource source(texts[i], part);
        QVERIFY(parts.record(source, cause, 100 + std::int64_t(i), &from_parts));
        QCOMPARE(from_parts, from_whole);
        numbers_seen.push_back(from_parts);
        std::string back;
        QVERIFY(parts.read_text(from_parts, back));
        QVERIFY(back == texts[i]);
    }
    // Seven texts give six versions: the second is equal to the first and gets its number, 1,
    // again. The empty text is a version of its own, number 4.
    QCOMPARE(numbers_seen, (std::vector<std::uint64_t>{1, 1, 2, 3, 4, 5, 6}));
    const auto expected = folder_files(whole_folder);
    const auto got = folder_files(parts_folder);
    // With the counts equal, looking up each expected file is enough. A file too many in the other
    // folder would already have failed here.
    QCOMPARE(got.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
        const auto found = got.find(name);
        QVERIFY2(found != got.end(), name.c_str());
        QVERIFY2(found->second == bytes, name.c_str());
    }
}

void HistoryTest::recordRefusesASourceThatIsNotWhatItSays_data()
{
    QTest::addColumn<std::optional<std::size_t>>("claimed_size");
    QTest::addColumn<std::optional<std::string>>("later");
    const std::string text = block_list(10'000);
    // The generated list holds no `#`, so this surely changes a byte, in the middle of the text.
    // The length stays the same, so the size alone cannot give the change away.
    std::string one_byte_changed = text;
    one_byte_changed[text.size() / 2] = '#';
    // This row and the next lie about the size from the start, by one byte either way. The other
    // three tell the truth at first and swap the text when the reader goes back, so they need a
    // second reading to show.
    QTest::newRow("holds more than its size")
        << std::optional<std::size_t>(text.size() - 1) << std::optional<std::string>();
    QTest::newRow("holds less than its size")
        << std::optional<std::size_t>(text.size() + 1) << std::optional<std::string>();
    QTest::newRow("a byte changes between the readings")
        << std::optional<std::size_t>() << std::optional<std::string>(one_byte_changed);
    QTest::newRow("grows between the readings")
        << std::optional<std::size_t>() << std::optional<std::string>(text + "0.0.0.0 late.example.com\n");
    QTest::newRow("shrinks between the readings")
        << std::optional<std::size_t>() << std::optional<std::string>(text.substr(0, text.size() - 10));
}

// Offers a dishonest source to a store that already holds one version. The call must fail with a
// message and leave every file as it was: no new version, no stray piece and the same index.
void HistoryTest::recordRefusesASourceThatIsNotWhatItSays()
{
    QFETCH(std::optional<std::size_t>, claimed_size);
    QFETCH(std::optional<std::string>, later);
    QTemporaryDir dir;
    const std::string folder = dir.filePath("history").toStdString();
    HistoryStore store(folder);
    QVERIFY(store.record("127.0.0.1 localhost\n", "Typing in Local Hosts", 1, nullptr));
    const auto before = folder_files(folder);
    // Must be the same list the data rows are made from, since their sizes and changed texts are
    // worked out from its length.
    PartSource source(block_list(10'000), 4096);
    source.claimed_size = claimed_size;
    source.later = later;
    const Status recorded = store.record(source, "Enabled Block list", 2, nullptr);
    QVERIFY(!recorded);
    QVERIFY(!corvane::error_text(recorded).empty());
    qInfo("%s", corvane::error_text(recorded).c_str());
    QCOMPARE(numbers(store), (std::vector<std::uint64_t>{1}));
    QVERIFY(folder_files(folder) == before);
}

// A version goes to its file piece by piece; a write that fails part-way leaves no part of it.
void HistoryTest::versionCutShortByAFullDiskAddsNothing()
{
    QTemporaryDir dir;
    const std::string folder = dir.filePath("history").toStdString();
    HistoryStore store(folder);
    QVERIFY(store.record("127.0.0.1 localhost\n", "Typing in Local Hosts", 1, nullptr));
    const auto before = folder_files(folder);
    // Names that do not repeat, so that even compressed the version is well past the limit.
    std::string text;
    // The multiplication wraps at 64 bits, which is well defined for unsigned numbers and gives
    // the same sequence on every run. A line is about 34 bytes and its number carries some 8 bytes
    // that cannot be compressed away, so 3,000,000 bytes of text still need roughly 700,000,
    // against a limit of 524,288.
    for (std::uint64_t n = 1; text.size() < 3'000'000; n = n * 6364136223846793005ULL + 1442695040888963407ULL)
        text += "0.0.0.0 h" + std::to_string(n) + ".test\n";
    {
        // Lives only in this block, so the limit covers the one record call that must fail and is
        // gone for the one after it.
        FileSizeLimit limit(512 * 1024);
        QVERIFY(limit.ok());
        const Status recorded = store.record(text, "Enabled Block list", 2, nullptr);
        QVERIFY(!recorded);
        // Looks for the system's own wording for a file over the size limit, which shows that the
        // cause of the failed write reaches the caller and is not replaced by a general message.
        QVERIFY2(corvane::error_text(recorded).find("File too large") != std::string::npos,
                 corvane::error_text(recorded).c_str());
    }
    QCOMPARE(numbers(store), (std::vector<std::uint64_t>{1}));
    QVERIFY(folder_files(folder) == before);
    // The same store object has to work on after the failure. The text then becomes version 2, so
    // the failed attempt used up no number.
    QVERIFY(store.record(text, "Enabled Block list", 3, nullptr));
    std::string back;
    QVERIFY(store.read_text(2, back));
    QVERIFY(back == text);
}

void HistoryTest::textsReadBackByteForByte_data()
{
    QTest::addColumn<std::string>("text");
    QTest::newRow("empty") << std::string();
    QTest::newRow("one line feed") << std::string("\n");
    // Mixes CRLF, bytes outside ASCII and an unterminated last line, so that any tidying of line
    // ends or encoding on the way to disk and back would show.
    QTest::newRow("no final line feed, CRLF, Chinese") << std::string("# 开发\r\n10.0.0.1 api.test\r\n10.0.0.2 b");
    QTest::newRow("one line longer than a piece") << std::string(200'000, 'x');
    QTest::newRow("large list") << block_list(40'000);
}

void HistoryTest::textsReadBackByteForByte()
{
    QFETCH(std::string, text);
    QTemporaryDir dir;
    HistoryStore store(dir.filePath("history").toStdString());
    std::uint64_t first = 0;
    // Gives the store a newest version that differs from every row. Otherwise nothing would show
    // that a text, the empty one included, is added after another and takes the next number.
    QVERIFY(store.record("127.0.0.1 localhost\n", "Typing in Local Hosts", 100, &first));
    std::uint64_t number = 0;
    QVERIFY(store.record(text, "Enabled Dev", 200, &number));
    QCOMPARE(number, first + 1);
    std::string back;
    QVERIFY(store.read_text(number, back));
    QVERIFY(back == text);
    std::vector<HistoryEntry> entries;
    QVERIFY(store.list(entries));
    QCOMPARE(entries.front().cause, std::string("Enabled Dev"));
    QCOMPARE(entries.front().time, std::int64_t(200));
    // The size listed is that of the text itself, not of what is stored: 200,000 for the long
    // line, however small it gets when compressed.
    QCOMPARE(entries.front().size, std::uint64_t(text.size()));
}

void HistoryTest::originalIsKeptOnlyBeforeTheFirstWrite_data()
{
    QTest::addColumn<std::string>("file");
    QTest::addColumn<bool>("recorded_before");
    QTest::addColumn<bool>("kept");
    // One CRLF and no final line feed, so a copy with its line ends tidied would not match.
    const std::string plain = "127.0.0.1 localhost\r\n::1 localhost";
    QTest::newRow("plain file") << plain << false << true;
    // A file with a managed block is no longer what was there before the first write, so it must
    // not be kept as the original.
    QTest::newRow("file Corvane wrote before history was kept")
        << "127.0.0.1 localhost\n\n" + BLOCK_HEAD + "# [Profile: Dev]\n10.0.0.1 a\n#\n" + BLOCK_TAIL << false << false;
    // Blanks around the marker do not hide it, and the marker counts even without a notice or an
    // end marker after it.
    QTest::newRow("indented marker") << "127.0.0.1 localhost\n  " + std::string(BEGIN_MARKER) + " \n" << false << false;
    QTest::newRow("versions recorded already") << plain << true << false;
}

void HistoryTest::originalIsKeptOnlyBeforeTheFirstWrite()
{
    QFETCH(std::string, file);
    QFETCH(bool, recorded_before);
    QFETCH(bool, kept);
    QTemporaryDir dir;
    const std::string hosts = write_file(dir, "hosts", file);
    HistoryStore store(dir.filePath("history").toStdString());
    if (recorded_before)
        QVERIFY(store.record("1.2.3.4 x\n", "Typing in Local Hosts", 5, nullptr));
    // Deciding to keep nothing is a success too. Only the list below tells the two outcomes apart.
    QVERIFY(store.keep_original(hosts, 10));
    if (kept) {
        // A second look, with another file and a fresh store object, never replaces what was kept.
        write_file(dir, "hosts", "changed\n");
        // Offers other bytes and a later time. The checks below still expect time 10 and the first
        // bytes, so the rule has to come from what is on disk, not from what the first object
        // remembers.
        QVERIFY(HistoryStore(store.folder()).keep_original(hosts, 20));
    }

    std::vector<HistoryEntry> entries;
    QVERIFY(store.list(entries));
    // The original is listed last, after all versions. The empty check comes first because back()
    // must not be called on an empty list.
    const bool has_original = !entries.empty() && entries.back().original;
    QCOMPARE(has_original, kept);
    if (kept) {
        QCOMPARE(entries.back().cause, std::string("Before Corvane"));
        QCOMPARE(entries.back().time, std::int64_t(10));
        std::string bytes;
        QVERIFY(store.read_text(0, bytes));
        QVERIFY(bytes == file);
    }
}

void HistoryTest::originalOutlivesEveryPrune()
{
    QTemporaryDir dir;
    const std::string original = "# as found\n127.0.0.1 localhost";
    // The limits are one byte and two versions. Every version is over one byte, so the byte limit
    // leaves only the newest, and five records end as version 5 and the original.
    HistoryStore store(dir.filePath("history").toStdString(), HistoryLimits{1, 2});
    QVERIFY(store.keep_original_bytes(original, 1));
    for (int i = 0; i < 5; ++i)
        QVERIFY(store.record(block_list(3'000, i, i), "Typing in Dev", 10 + i, nullptr));
    QCOMPARE(numbers(store), (std::vector<std::uint64_t>{5, 0}));
    std::string bytes;
    QVERIFY(store.read_text(0, bytes));
    QVERIFY(bytes == original);
}

void HistoryTest::limitsPruneTheOldestFirst_data()
{
    QTest::addColumn<std::uint64_t>("max_bytes");
    QTest::addColumn<int>("max_versions");
    QTest::addColumn<std::vector<std::uint64_t>>("kept");
    // Six versions are recorded in each row. With room for three, 1 to 3 go and 6, 5, 4 stay,
    // newest first.
    QTest::newRow("count") << UINT64_MAX << 3 << std::vector<std::uint64_t>{6, 5, 4};
    // Unrelated texts share no piece: each version costs its own compressed size.
    QTest::newRow("size") << std::uint64_t(0) << 1000 << std::vector<std::uint64_t>{6, 5};
    QTest::newRow("a single version over the size limit stays")
        << std::uint64_t(1) << 1000 << std::vector<std::uint64_t>{6};
}

void HistoryTest::limitsPruneTheOldestFirst()
{
    QFETCH(std::uint64_t, max_bytes);
    QFETCH(int, max_versions);
    QFETCH(std::vector<std::uint64_t>, kept);
    QTemporaryDir dir;
    const std::string folder = dir.filePath("history").toStdString();
    // Every line carries the number of its text: with i = 1 the first two are `104729.1 h0` and
    // `112648.1 h1`. No line is shared between two texts, so no piece can be either.
    auto text = [](int i) {
        std::string t;
        for (int n = 0; n < 4'000; ++n)
            t += std::to_string((n * 7919 + i * 104729) % 1000003) + "." + std::to_string(i) + " h" +
                 std::to_string(n) + "\n";
        return t;
    };
    // A limit of 0 in the row stands for one worked out here, since the compressed size is not
    // known beforehand. It is two and a half times what one version takes: if that were 40,000
    // bytes, the limit would be 100,000, and two versions would fit where three, at 120,000, would
    // not.
    if (max_bytes == 0) {
        // Room for two of these versions, not three.
        HistoryStore probe(dir.filePath("probe").toStdString());
        QVERIFY(probe.record(text(0), "x", 1, nullptr));
        max_bytes = probe.stored_bytes() * 5 / 2;
    }
    HistoryStore store(folder, HistoryLimits{max_bytes, static_cast<std::size_t>(max_versions)});
    // Counts from 1 so that each text has the number of its version, which lets the loop below
    // rebuild the expected text from the number alone.
    for (int i = 1; i <= 6; ++i)
        QVERIFY(store.record(text(i), "Typing in Dev", i, nullptr));
    QCOMPARE(numbers(store), kept);
    for (std::uint64_t number : kept) {
        std::string back;
        QVERIFY(store.read_text(number, back));
        QVERIFY(back == text(static_cast<int>(number)));
    }
    // Numbers are never given twice, and pruned files are gone from the folder.
    std::uint64_t next = 0;
    QVERIFY(store.record("new\n", "Typing in Dev", 7, &next));
    QCOMPARE(next, std::uint64_t(7));
    std::size_t files = 0;
    for (const auto& item : std::filesystem::directory_iterator(folder + "/versions"))
        files += item.is_regular_file();
    // An upper bound, not an exact count: the seventh version adds one file and may in turn push
    // out older ones.
    QVERIFY(files <= kept.size() + 1);
}

// A text equal to the newest version returns that version's number. The next different text gets
// the number right after it, so the repeat used none up.
void HistoryTest::equalTextAddsNoVersion()
{
    QTemporaryDir dir;
    HistoryStore store(dir.filePath("history").toStdString());
    std::uint64_t a = 0, b = 0, c = 0;
    QVERIFY(store.record("a\n", "Typing in Dev", 1, &a));
    QVERIFY(store.record("a\n", "Typing in Dev", 2, &b));
    QVERIFY(store.record("b\n", "Typing in Dev", 3, &c));
    QCOMPARE(b, a);
    QCOMPARE(c, a + 1);
    QCOMPARE(numbers(store).size(), std::size_t(2));
}

// Records a large list, then thirty copies with one edited line each, and checks that the extra
// storage stays far below the size of the text.
void HistoryTest::manySmallEditsOfALargeListStayCheap()
{
    QTemporaryDir dir;
    HistoryStore store(dir.filePath("history").toStdString());
    constexpr int LINES = 100'000;  // about 4.5 MB
    QVERIFY(store.record(block_list(LINES), "Enabled Block list", 1, nullptr));
    const std::uint64_t one = store.stored_bytes();
    for (int i = 1; i <= 30; ++i)
        QVERIFY(store.record(block_list(LINES, (i * 3089) % LINES, i), "Typing in Block list", 1 + i, nullptr));
    const std::uint64_t all = store.stored_bytes();
    // Each edit costs its changed piece and the list of pieces: well under 1 % of the text.
    const std::uint64_t text_size = block_list(LINES).size();
    // Allows one hundredth of the text for each of the thirty edits, so all of them together must
    // cost less than 30 % of one uncompressed list.
    QVERIFY2(all - one < 30 * text_size / 100,
             qPrintable(QStringLiteral("%1 bytes for one version, %2 for 31").arg(one).arg(all)));
    std::string back;
    QVERIFY(store.read_text(17, back));
    QVERIFY(back == block_list(LINES, (16 * 3089) % LINES, 16));
}

// A list switched on again takes its pieces from the version before the newest, which keeps them
// stored for as long as a version that uses them is kept.
void HistoryTest::switchingAListOnAndOffStoresItOnce()
{
    QTemporaryDir dir;
    const std::string folder = dir.filePath("history").toStdString();
    const std::string off = "127.0.0.1 localhost\n";
    const std::string on = off + block_list(50'000);
    {
        // Closed at the end of this block, before another store with tighter limits opens the same
        // folder.
        HistoryStore store(folder);
        QVERIFY(store.record(off, "Disabled Block list", 1, nullptr));
        QVERIFY(store.record(on, "Enabled Block list", 2, nullptr));
        const std::uint64_t once = store.stored_bytes();
        // Even numbers are the list switched on, odd ones off. Version 2 was on, so each of the
        // six differs from the one before it and adds a version.
        for (int i = 3; i <= 8; ++i)
            QVERIFY(store.record(i % 2 == 0 ? on : off, "Switched", i, nullptr));
        const std::uint64_t all = store.stored_bytes();
        QVERIFY2(all - once < on.size() / 100,
                 qPrintable(
                     QStringLiteral("%1 bytes for the list once, %2 after switching it six times").arg(once).arg(all)));
    }
    // With room for one version, recording the ninth prunes the eight before it. The ninth shares
    // nearly all of its pieces with them, so reading it back in full shows that pruning did not
    // take away what it still needs.
    HistoryStore pruned(folder, HistoryLimits{UINT64_MAX, 1});
    QVERIFY(pruned.record(on + "# edited\n", "Typing in Block list", 9, nullptr));
    QCOMPARE(numbers(pruned), std::vector<std::uint64_t>{9});
    std::string back;
    QVERIFY(pruned.read_text(9, back));
    QVERIFY(back == on + "# edited\n");
}

void HistoryTest::folderAndFilesAreTheUsersAlone()
{
    QTemporaryDir dir;
    // The parent `data` does not exist yet, so the store has to make the whole path.
    const std::string folder = dir.filePath("data/history").toStdString();
    HistoryStore store(folder);
    // With no mask the system takes nothing away from the modes asked for, so what is measured is
    // what the store itself sets. The old mask is put back before the first check, since a failed
    // check returns at once and would leave it at 0 for the tests that follow.
    const mode_t old_mask = ::umask(0);
    const Status kept = store.keep_original_bytes("a\n", 1);
    const Status recorded = store.record("b\n", "x", 2, nullptr);
    ::umask(old_mask);
    QVERIFY(kept && recorded);
    QCOMPARE(mode_of(folder), 0700u);
    QCOMPARE(mode_of(folder + "/index.json"), 0600u);
    QCOMPARE(mode_of(folder + "/original.zst"), 0600u);
    QCOMPARE(mode_of(folder + "/versions/1"), 0600u);
}

void HistoryTest::diffMarksLinesAndSetsTheBlockApart_data()
{
    QTest::addColumn<std::string>("old_text");
    QTest::addColumn<std::string>("new_text");
    QTest::addColumn<QString>("own");  // one letter a row: = same, + added, - removed, ~ changed
    QTest::addColumn<QString>("block");
    auto row = [](const char* name, std::string a, std::string b, const char* own, const char* block) {
        QTest::newRow(name) << a << b << QString::fromLatin1(own) << QString::fromLatin1(block);
    };
    // Six lines: marker, notice, three lines of profile text and the end marker.
    const std::string block = BLOCK_HEAD + "# [Profile: Dev]\n10.0.0.1 a\n#\n" + BLOCK_TAIL;
    row("identical", "a\nb\n", "a\nb\n", "==", "");
    row("one line changed", "a\nb\nc\n", "a\nB\nc\n", "=~=", "");
    row("added at the end, no final line feed", "a\nb", "a\nb\nc", "==+", "");
    row("removed in the middle", "a\nb\nc\nd\n", "a\nd\n", "=--=", "");
    // The blank line between the two parts counts as an own line, hence `=+`. The six lines of the
    // block are counted apart.
    row("block added after the own lines", "a\n", "a\n\n" + block, "=+", "++++++");
    // Only the address, the fourth line of the block, differs. The own lines have to come out
    // untouched, with no trace of that change.
    row("only the block changed", "a\n\n" + block,
        "a\n\n" + BLOCK_HEAD + "# [Profile: Dev]\n10.0.0.2 a\n#\n" + BLOCK_TAIL, "==", "===~==");
    // The carriage return is part of the line, so both lines are shown as changed and not as the
    // same.
    row("CRLF differs from LF", "a\r\nb\r\n", "a\nb\n", "~~", "");
}

void HistoryTest::diffMarksLinesAndSetsTheBlockApart()
{
    QFETCH(std::string, old_text);
    QFETCH(std::string, new_text);
    QFETCH(QString, own);
    QFETCH(QString, block);
    const HostsComparison comparison = compare_hosts_texts(old_text, new_text);
    auto letters = [](const DiffSection& section) {
        QString out;
        // Turns the kind into a letter by its position, which holds only while the kinds are
        // numbered same, added, removed, changed from 0 to 3. A kind added or moved in the enum
        // needs this string changed with it.
        for (const DiffRow& row : section.rows)
            out += QLatin1Char("=+-~"[static_cast<int>(row.kind)]);
        return out;
    };
    QCOMPARE(letters(comparison.own_lines), own);
    QCOMPARE(letters(comparison.managed_block), block);
}

// With no line in common, a search for the shortest script would have 200,000 edits to work
// through. The expected answer pairs the lines one to one instead: 100,000 changed rows.
void HistoryTest::diffOfLargeUnrelatedTextsFallsBack()
{
    std::string a, b;
    for (int n = 0; n < 100'000; ++n) {
        a += "a" + std::to_string(n) + "\n";
        b += "b" + std::to_string(n) + "\n";
    }
    const HostsComparison comparison = compare_hosts_texts(a, b);
    QCOMPARE(comparison.own_lines.changed, std::size_t(100'000));
    // And a large list with a handful of edits still gets the exact answer.
    const HostsComparison few = compare_hosts_texts(block_list(100'000), block_list(100'000, 500, 1));
    QCOMPARE(few.own_lines.changed, std::size_t(1));
    QCOMPARE(few.own_lines.added + few.own_lines.removed, std::size_t(0));
}

namespace {

// Copies each line, since text_lines gives views and the text passed in may be a temporary that is
// gone after the call.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::string_view line : text_lines(text))
        lines.emplace_back(line);
    return lines;
}

// Ends every line with a line feed, the last one too, so a text that lacked a final line feed does
// not come back from lines_of as it was.
std::string text_of(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Why the rows do not turn old into new, or nothing: every line of each side once and in order, a
// row kept the same only where the two lines are.
QString rows_problem(const std::vector<DiffRow>& rows, const std::vector<std::string_view>& old_lines,
                     const std::vector<std::string_view>& new_lines)
{
    // The first line of each side that lies past all lines seen so far. A run that removes two
    // lines and adds one may come as a changed row for the first pair and a removed row for the
    // second line, and neither counter ever goes back.
    std::size_t old_next = 0;
    std::size_t new_next = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const DiffRow& row = rows[i];
        const bool has_old = row.kind != DiffRow::Kind::added;
        const bool has_new = row.kind != DiffRow::Kind::removed;
        if (has_old != (row.old_line != DiffRow::NONE) || has_new != (row.new_line != DiffRow::NONE))
            return QStringLiteral("row %1 lacks a side").arg(i);
        // Changed rows pair a run's removed and added lines; the rest of the run follows them.
        if (has_old && row.old_line < old_next)
            return QStringLiteral("row %1 goes back to old line %2").arg(i).arg(row.old_line);
        if (has_new && row.new_line < new_next)
            return QStringLiteral("row %1 goes back to new line %2").arg(i).arg(row.new_line);
        if (row.kind == DiffRow::Kind::same) {
            // Lines kept the same must stand exactly at both counters: all lines before them have
            // then been accounted for, and no kept line crosses a removed or added one.
            if (row.old_line != old_next || row.new_line != new_next)
                return QStringLiteral("row %1 skips a line").arg(i);
            if (old_lines[row.old_line] != new_lines[row.new_line])
                return QStringLiteral("row %1 keeps different lines as the same").arg(i);
        }
        if (has_old)
            old_next = std::max(old_next, row.old_line + 1);
        if (has_new)
            new_next = std::max(new_next, row.new_line + 1);
    }
    std::vector<std::size_t> olds, news;
    for (const DiffRow& row : rows) {
        if (row.old_line != DiffRow::NONE)
            olds.push_back(row.old_line);
        if (row.new_line != DiffRow::NONE)
            news.push_back(row.new_line);
    }
    // Once sorted, each line number must equal its position. With 0, 1, 3 the check stops at 2,
    // and with 0, 1, 1 as well, so gaps and repeats are both found.
    std::sort(olds.begin(), olds.end());
    std::sort(news.begin(), news.end());
    for (std::size_t i = 0; i < olds.size(); ++i)
        if (olds[i] != i)
            return QStringLiteral("old line %1 is missing or twice").arg(i);
    for (std::size_t i = 0; i < news.size(); ++i)
        if (news[i] != i)
            return QStringLiteral("new line %1 is missing or twice").arg(i);
    // Finds lines missing from the end, which the loops above cannot see: 0, 1 is without a gap
    // even if the text has three lines.
    if (olds.size() != old_lines.size() || news.size() != new_lines.size())
        return QStringLiteral("lines are left out");
    return QString();
}

}  // namespace

void HistoryTest::diffOfALargeListIsRightToItsEdges_data()
{
    QTest::addColumn<std::string>("old_text");
    QTest::addColumn<std::string>("new_text");
    QTest::addColumn<int>("changed");
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("removed");
    const std::vector<std::string> list = lines_of(block_list(200'000));
    // Each edit works on its own copy of the list, so the rows do not influence one another.
    auto edited = [&](auto edit) {
        std::vector<std::string> lines = list;
        edit(lines);
        return text_of(lines);
    };
    const std::string whole = text_of(list);
    const std::string extra = "0.0.0.0 new.example.com";
    QTest::newRow("first line changed") << whole << edited([](auto& l) { l.front() += " x"; }) << 1 << 0 << 0;
    QTest::newRow("last line changed") << whole << edited([](auto& l) { l.back() += " x"; }) << 1 << 0 << 0;
    QTest::newRow("line added before the first")
        << whole << edited([&](auto& l) { l.insert(l.begin(), extra); }) << 0 << 1 << 0;
    QTest::newRow("line added after the last") << whole << edited([&](auto& l) { l.push_back(extra); }) << 0 << 1 << 0;
    QTest::newRow("first and last lines removed") << whole << edited([](auto& l) {
        l.erase(l.begin());
        l.pop_back();
    }) << 0 << 0 << 2;
    QTest::newRow("70,000 lines grown in the middle, both ends changed") << edited([](auto& l) {
        l.erase(l.begin() + 60'000, l.begin() + 130'000);
        l.front() += " old";
        l.back() += " old";
    }) << edited([](auto& l) {
        l.front() += " new";
        l.back() += " new";
    }) << 2 << 70'000 << 0;
    QTest::newRow("every thousandth line changed") << whole << edited([](auto& l) {
        for (std::size_t i = 0; i < l.size(); i += 1000)
            l[i] += " x";
    }) << 200 << 0 << 0;
    // A move has no kind of its own. The thousand lines count as removed at the start and added at
    // the end, and are not paired as changed because the other 199,000 lines lie between.
    QTest::newRow("a thousand lines moved from the start to the end")
        << whole << edited([](auto& l) { std::rotate(l.begin(), l.begin() + 1000, l.end()); }) << 0 << 1000 << 1000;
    // Nothing found once on each side, and no common start or end: the shortest script all the same.
    std::vector<std::string> repeated;
    // With 20,001 lines the text both starts and ends with the empty line. Dropping the first line
    // and adding `# -` makes the edited text start and end with `# -`, so the two differ at both
    // ends, yet one removal and one addition turn one into the other.
    for (int n = 0; n < 20'001; ++n)
        repeated.push_back(n % 2 == 0 ? "" : "# -");
    std::vector<std::string> repeated_edited(repeated.begin() + 1, repeated.end());
    repeated_edited.push_back("# -");
    QTest::newRow("repeated lines only") << text_of(repeated) << text_of(repeated_edited) << 0 << 1 << 1;
}

void HistoryTest::diffOfALargeListIsRightToItsEdges()
{
    QFETCH(std::string, old_text);
    QFETCH(std::string, new_text);
    QFETCH(int, changed);
    QFETCH(int, added);
    QFETCH(int, removed);
    const std::vector<std::string_view> old_lines = text_lines(old_text);
    const std::vector<std::string_view> new_lines = text_lines(new_text);
    const std::vector<DiffRow> rows = diff_lines(old_lines, new_lines);
    // Checks first that the rows really turn old into new. The counts below then show that they do
    // it with the expected edits: a diff that removed and added everything would be valid here but
    // fail there.
    const QString problem = rows_problem(rows, old_lines, new_lines);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    auto count = [&](DiffRow::Kind kind) {
        return int(std::count_if(rows.begin(), rows.end(), [&](const DiffRow& row) { return row.kind == kind; }));
    };
    QCOMPARE(count(DiffRow::Kind::changed), changed);
    QCOMPARE(count(DiffRow::Kind::added), added);
    QCOMPARE(count(DiffRow::Kind::removed), removed);
}

// The view keeps one differ and one comparison for every diff it shows: what one diff leaves in
// them never shows in the next.
void HistoryTest::differUsedAgainGivesTheSameRows()
{
    const std::string list = block_list(20'000);
    // The order matters: a small pair follows a large one, an empty side follows a large one, and
    // equal texts come last, so rows, lines or counts left over from the pair before would show.
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {list, block_list(20'000, 7, 1)},
        {"a\nb\nc\n", "a\nc\nd\n"},
        {block_list(5'000), list},
        {"", "x\n"},
        {list, list},
    };
    LineDiffer differ;
    HostsComparison kept;
    for (const auto& [old_text, new_text] : pairs) {
        // Made with nothing carried over, so it is the yardstick for the reused pair filled by the
        // next call.
        const HostsComparison fresh = compare_hosts_texts(old_text, new_text);
        compare_hosts_texts(old_text, new_text, kept, differ);
        for (const auto& [a, b] :
             {std::pair{&fresh.own_lines, &kept.own_lines}, std::pair{&fresh.managed_block, &kept.managed_block}}) {
            QCOMPARE(b->rows.size(), a->rows.size());
            // Safe with three iterators only because the sizes were compared just above.
            QVERIFY(std::equal(a->rows.begin(), a->rows.end(), b->rows.begin(), [](const DiffRow& x, const DiffRow& y) {
                return x.kind == y.kind && x.old_line == y.old_line && x.new_line == y.new_line;
            }));
            QCOMPARE(b->old_lines, a->old_lines);
            QCOMPARE(b->new_lines, a->new_lines);
            QCOMPARE(b->added, a->added);
            QCOMPARE(b->removed, a->removed);
            QCOMPARE(b->changed, a->changed);
        }
    }
}

void HistoryTest::restoringTheOriginalGivesItsBytes_data()
{
    QTest::addColumn<std::string>("original");
    QTest::newRow("plain") << std::string("127.0.0.1 localhost\n::1 localhost\n");
    QTest::newRow("no final line feed") << std::string("127.0.0.1 localhost\n::1 localhost");
    // Blank lines at both ends, a space before a line end and CRLF: all things that are easily
    // lost when a text passes through the editor's form.
    QTest::newRow("CRLF and blank lines around") << std::string("\r\n127.0.0.1 localhost\r\n\r\n::1 x \r\n\r\n");
    QTest::newRow("empty") << std::string();
}

void HistoryTest::restoringTheOriginalGivesItsBytes()
{
    QFETCH(std::string, original);
    AppState state;
    state.base_system_hosts = "10.9.9.9 mine\n";
    // Both profiles start checked and the original has no block, so the restore has to switch them
    // off.
    state.profiles = {profile("Dev", "10.0.0.1 api.test\n", true), profile("Staging", "10.0.0.2 web\n", true)};
    const RestorePlan plan = plan_restore(original, true, state.profiles);
    apply_restore(state, plan);
    QVERIFY(restored_hosts_text(state, plan) == original);
    for (const Profile& p : state.profiles)
        QVERIFY(!profile_checked(p));
    // The base is held to the form a text takes when it comes from the editor, with its line ends
    // normalized. For the CRLF row that differs from the original, yet restored_hosts_text above
    // has to give the original's bytes.
    QCOMPARE(state.base_system_hosts, base_from_editor_text(normalize_line_ends(original)));
}

void HistoryTest::restoreSwitchesProfilesAndListsMissingOnes()
{
    // Dev, Gone and Twin are on in the version, and Off is off. The state below lacks Gone, has
    // Off switched on and holds two profiles named Twin, of which only the first has the content
    // the version was written with.
    ProfileList then = {profile("Dev", "10.0.0.1 a\n", true), profile("Gone", "10.0.0.5 g\n", true),
                        profile("Twin", "1.1.1.1 t\n", true), profile("Off", "2.2.2.2 o\n", false)};
    const std::string version = compose_hosts_text("127.0.0.1 localhost\n", then);
    AppState state;
    state.base_system_hosts = "other\n";
    state.profiles = {profile("Off", "2.2.2.2 o\n", true), profile("Twin", "1.1.1.1 t\n", false),
                      profile("Twin", "1.1.1.9 t\n", false), profile("Dev", "10.0.0.1 a\n", false)};
    const RestorePlan plan = plan_restore(version, false, state.profiles);
    QCOMPARE(plan.missing, std::vector<std::string>{"Gone"});
    apply_restore(state, plan);
    QCOMPARE(state.base_system_hosts, std::string("127.0.0.1 localhost\n"));
    std::vector<bool> on;
    for (const Profile& p : state.profiles)
        on.push_back(profile_checked(p));
    // In the order of the state: Off is switched off because the version does not have it on, the
    // Twin with the same content is switched on and its namesake is not, and Dev is switched on.
    QCOMPARE(on, (std::vector<bool>{false, true, false, true}));
    QCOMPARE(restore_cause(HistoryEntry{12, 0, "", 0, false}), std::string("Restored version 12"));
    QCOMPARE(restore_cause(HistoryEntry{0, 0, "", 0, true}), std::string("Restored Before Corvane"));
}

// Restores an older version, then restores the version that was newest before that. The second
// restore must bring back the base text and the profiles as they were.
void HistoryTest::restoreThenUndoGivesBackTheStateBefore()
{
    QTemporaryDir dir;
    HistoryStore store(dir.filePath("history").toStdString());
    AppState state;
    state.base_system_hosts = "127.0.0.1 localhost\n";
    state.profiles = {profile("Dev", "10.0.0.1 a\n", false), profile("Staging", "10.0.0.2 b\n", true)};
    std::uint64_t old_version = 0, before = 0, restored = 0;
    QVERIFY(store.record(state.compose(), "Enabled Staging", 1, &old_version));

    state.base_system_hosts = "127.0.0.1 localhost\n192.168.1.1 router\n";
    set_profile_checked(state.profiles[0], true);
    set_profile_checked(state.profiles[1], false);
    // A full copy, taken before either restore touches the state, since apply_restore changes the
    // state in place.
    const AppState state_before = state;
    QVERIFY(store.record(state.compose(), "Enabled Dev", 2, &before));

    std::string text;
    QVERIFY(store.read_text(old_version, text));
    RestorePlan plan = plan_restore(text, false, state.profiles);
    apply_restore(state, plan);
    // The restored text is recorded as a version of its own, so the one it replaced stays in the
    // history and can be read for the undo.
    QVERIFY(store.record(restored_hosts_text(state, plan), "Restored version 1", 3, &restored));
    QVERIFY(restored_hosts_text(state, plan) == text);

    // Undo: the version the restore replaced.
    QVERIFY(store.read_text(before, text));
    plan = plan_restore(text, false, state.profiles);
    apply_restore(state, plan);
    QVERIFY(restored_hosts_text(state, plan) == state_before.compose());
    QCOMPARE(state.base_system_hosts, state_before.base_system_hosts);
    // Compares whole profiles, not just which are on, so a restore that altered a name or content
    // on the way would show.
    QVERIFY(state.profiles == state_before.profiles);
}

// Makes a main without an application object, as no test here needs an event loop. The moc file is
// included after the class because the class is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(HistoryTest)
#include "core_history_test.moc"
