// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The history read back from a folder that something else has changed: flipped bits, a file copied
// over another number, an index set back, sizes declared to exhaust memory, FIFOs and links where
// files belong, leftovers of a killed writer, a folder swapped for a link while pruning. Nothing
// damaged is ever handed out as a text, nothing is allocated for a size that cannot be, and no
// file is written over or removed outside the folder.
#include "core/history/history_chunking.h"
#include "core/history/history_store.h"
#include "core/history/history_version_file.h"

#include <QtTest>

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

using namespace corvane;
using namespace corvane::history;

namespace {

using Damage = std::function<void(const std::string& folder)>;

// The text is 61 bytes long and small, and the tests that flip a letter search for "localhost" in
// the compressed file itself, so changing this text can take away the bytes they look for.
const std::string ORIGINAL = "# found here\n127.0.0.1 localhost\n::1 localhost ip6-localhost\n";

std::string block_list(int lines, int changed_line = -1)
{
    std::string text;
    for (int n = 0; n < lines; ++n) {
        text += "0.0.0.0 ad-" + std::to_string(n) + ".tracker-" + std::to_string(n % 997) + ".example.com";
        if (n == changed_line)
            text += " edited";
        text += '\n';
    }
    return text;
}

// FIRST comes to 118542 bytes, SECOND to 118549 (" edited" adds 7) and THIRD to 3700. The sizes
// have to differ, because a row below finds version 2's entry in the index by its size alone.
const std::string FIRST = block_list(3'000);
const std::string SECOND = block_list(3'000, 1'500);  // shares all but a piece or two with FIRST
const std::string THIRD = "127.0.0.1 localhost\n" + block_list(100);

// Takes the raw bytes, NULs and line ends included. A file that cannot be opened gives an empty
// string, not an error.
std::string read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary, so it is flushed and closed when the statement ends and a read
// straight afterwards sees all the bytes.
void write_bytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The bytes of a value in the machine's own order, as many as its type has. The type therefore
// sets the file layout: callers must name or cast to the exact width, since a size_t passed where
// 32 bits belong would shift everything behind it.
template <typename T>
std::string raw(T value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// A version file as copies before the number and the text's hash were added wrote it ("CORVHIS1"):
// pieces of the given declared sizes, each `stored` bytes at `offset`, and `tail` after the manifest.
std::string older_file_declaring(std::uint64_t source, std::uint64_t text_size,
                                 const std::vector<std::uint32_t>& piece_sizes, std::uint32_t stored,
                                 std::uint64_t offset, const std::string& tail)
{
    // The header takes 24 bytes: 8 of magic, 8 of text size, 8 of piece count.
    std::string file = "CORVHIS1" + raw<std::uint64_t>(text_size) + raw<std::uint64_t>(piece_sizes.size());
    // An entry takes 40 bytes: a 16-byte filler where the hash goes, 8 for the source version, 8
    // for the offset, then 4 each for stored and plain size. Every entry points at the same
    // `offset`, so many huge pieces can be declared over one short tail.
    for (std::uint32_t size : piece_sizes)
        file += std::string(16, '\x5A') + raw(source) + raw(offset) + raw(stored) + raw(size);
    return file + tail;
}

// The same format holding a real text, every piece its own.
std::string older_file_holding(std::uint64_t number, std::string_view text)
{
    // The pieces are views into `text`, which must stay alive until the last one is compressed.
    const std::vector<std::string_view> pieces = split_into_chunks(text);
    std::string manifest = "CORVHIS1" + raw<std::uint64_t>(text.size()) + raw<std::uint64_t>(pieces.size());
    std::string stored_pieces;
    // Stored pieces begin right behind the manifest, so the first offset needs the piece count
    // beforehand: with two pieces it is 24 + 2 * 40 = 104.
    std::uint64_t offset = 24 + 40 * pieces.size();
    for (std::string_view piece : pieces) {
        const std::string stored = compress_chunk(piece);
        const ChunkHash hash = chunk_hash(piece);
        manifest.append(reinterpret_cast<const char*>(hash.data()), hash.size());
        // The field order matches older_file_declaring, and the casts to 32 bits keep the entry at
        // 40 bytes.
        manifest += raw(number) + raw(offset) + raw(std::uint32_t(stored.size())) + raw(std::uint32_t(piece.size()));
        stored_pieces += stored;
        // Offsets advance by the compressed size, because that is what lies in the file; the plain
        // size would point past the next piece.
        offset += stored.size();
    }
    return manifest + stored_pieces;
}

// Changes the first match only, and `from` must not be empty, since an empty string matches at 0
// and `to` would be put in front of the file. A failed check returns from this helper alone, so
// the caller goes on unless it asks QTest::currentTestFailed().
void replace_in_file(const std::string& path, const std::string& from, const std::string& to)
{
    std::string bytes = read_bytes(path);
    const std::size_t at = bytes.find(from);
    QVERIFY2(at != std::string::npos, qPrintable(QString::fromStdString(from)));
    bytes.replace(at, from.size(), to);
    write_bytes(path, bytes);
}

// The index's member `key` of the original or of a version, as written (the value as text).
void set_in_index(const std::string& folder, const std::string& from, const std::string& to)
{
    // A plain text replacement, so `from` has to match the index's spacing exactly, and where a
    // value occurs more than once the earliest entry is changed.
    replace_in_file(folder + "/index.json", from, to);
}

// Gives the value as it stands in the file, quotes included for a string, or an empty string when
// there are too few matches. Occurrences count from 0 in file order: for "hash", 0 is the
// original, 1 is version 1 and 2 is version 2.
std::string index_value(const std::string& folder, const std::string& key, int occurrence)
{
    const std::string bytes = read_bytes(folder + "/index.json");
    std::size_t at = 0;
    for (int i = 0; i <= occurrence; ++i) {
        at = bytes.find("\"" + key + "\": ", at);
        if (at == std::string::npos)
            return {};
        // Steps over the key, its two quotes, the colon and the space, which lands on the value
        // and also lets the next search pass this match.
        at += key.size() + 4;
    }
    // The value ends at the first comma, newline or brace, so this suits numbers and hashes but
    // not texts that may contain a comma.
    const std::size_t end = bytes.find_first_of(",\n}", at);
    return bytes.substr(at, end - at);
}

// `byte` must lie inside the file and `bit` runs from 0, the lowest, to 7. The file keeps its
// length, and a second identical call restores it.
void flip_bit(const std::string& path, std::size_t byte, int bit)
{
    std::string bytes = read_bytes(path);
    bytes[byte] = static_cast<char>(bytes[byte] ^ (1 << bit));
    write_bytes(path, bytes);
}

// A history with the original and three versions, as this copy writes it.
void make_history(const std::string& folder)
{
    // The store is gone when this returns, so each test opens its own on what is on disk. The
    // three texts become versions 1, 2 and 3, and the index then says "next": 4, which tests below
    // rely on.
    HistoryStore store(folder);
    QVERIFY(store.keep_original_bytes(ORIGINAL, 1));
    QVERIFY(store.record(FIRST, "Enabled Block list", 2, nullptr));
    QVERIFY(store.record(SECOND, "Typing in Block list", 3, nullptr));
    QVERIFY(store.record(THIRD, "Enabled Dev", 4, nullptr));
}

// Holds the history's lock as another program would.
class HeldLock {
public:
    // flock belongs to the open file, not to the process, so this separate open conflicts with the
    // store's own even though both run in one program. LOCK_NB makes a lock already taken show up
    // as held() being false instead of hanging the test.
    explicit HeldLock(const std::string& folder)
        : fd_(::open((folder + "/index.json.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    // Closing the only descriptor also gives up the lock, so the scope of the object is the time
    // the lock is held.
    ~HeldLock() { ::close(fd_); }
    bool held() const { return held_; }

private:
    int fd_;
    // Stays false when the file could not be opened or the lock was taken; tests check it first,
    // as without the lock they would prove nothing.
    bool held_ = false;
};

}  // namespace

// Lets QTest store the damage function in a data column. The macro specialises a Qt template, so
// it has to stand outside the unnamed namespace and ahead of the first use as a column.
Q_DECLARE_METATYPE(Damage)

class HistoryDamageTest final : public QObject {
    Q_OBJECT

private slots:
    // QTest pairs a slot with the one of the same name ending in _data: that one runs first, then
    // the test runs once for each row it made.
    void damagedTextIsReportedNeverHandedOut_data();
    void damagedTextIsReportedNeverHandedOut();
    void noSingleBitFlipGivesAnotherText_data();
    void noSingleBitFlipGivesAnotherText();
    void filesOfOlderCopiesStillReadAndTieToTheirNumber();
    void indexSetBackNeverWritesOverAVersion();
    void pruningNeverFollowsASwappedFolder();
    void startRemovesWhatAKilledWriterLeft();
    void heldLockIsNamedAsTheHistorys();
    void folderOfAnotherUserIsLeftAlone();
};

// Each row is a way to spoil a fresh history, the text to read afterwards and the words the error
// must contain. The damage runs later, in the test itself, once the history has been made.
void HistoryDamageTest::damagedTextIsReportedNeverHandedOut_data()
{
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<std::uint64_t>("number");  // the text read: 0 for the original
    QTest::addColumn<QString>("expected");      // a part of the error

    // The typed parameters matter: QTest needs each value to have exactly its column's type, so a
    // plain 0 becomes std::uint64_t here and the literal a QString.
    auto row = [](const char* name, Damage damage, std::uint64_t number, const char* expected) {
        QTest::newRow(name) << damage << number << QString::fromUtf8(expected);
    };
    row(
        "original: one flipped bit turns localhost into locahhost",
        [](const std::string& folder) {
            // The search works on the compressed file, where the letters of this short text stand
            // as they are. Byte at + 3 is the 'a', and bit 2 turns 0x61 into 0x65, an 'e'. The
            // result is still plausible text, so the hash has to catch it.
            const std::string bytes = read_bytes(folder + "/original.zst");
            const std::size_t at = bytes.find("localhost");
            QVERIFY(at != std::string::npos);
            flip_bit(folder + "/original.zst", at + 3, 2);
        },
        0, "the kept original is damaged: its text does not match its hash: '");
    row(
        "original: the index gives it 2^64-1 bytes",
        [](const std::string& folder) {
            set_in_index(folder, "\"size\": " + std::to_string(ORIGINAL.size()), "\"size\": 18446744073709551615");
        },
        0, "the kept original is damaged: the history index gives it 18446744073709551615 bytes");
    row(
        "original: the index gives it one byte more",
        [](const std::string& folder) {
            // The size goes from 61 to 62. The original comes first in the index, so its size is
            // the one replaced.
            set_in_index(folder, "\"size\": " + std::to_string(ORIGINAL.size()),
                         "\"size\": " + std::to_string(ORIGINAL.size() + 1));
        },
        0, "the kept original is damaged: it holds");
    row(
        "original: the index holds another hash",
        [](const std::string& folder) {
            // index_value returns the quotes with the hash, so the replacement brings its own;
            // without them the index would no longer be valid JSON and another error would come
            // up.
            set_in_index(folder, index_value(folder, "hash", 0), "\"" + hash_hex(chunk_hash("x")) + "\"");
        },
        0, "the kept original is damaged: its text does not match its hash");
    row(
        "piece: one flipped bit in a piece a later version shares",
        [](const std::string& folder) {
            // The bit is flipped in version 1's file but version 2 is read: its manifest refers to
            // pieces stored there. Adding 20 to the manifest's size puts the flip among the stored
            // pieces, and the check before it makes sure the file reaches that far.
            const std::string bytes = read_bytes(folder + "/versions/1");
            const std::optional<std::size_t> manifest = manifest_size_in(bytes.substr(0, MANIFEST_SIZE_PREFIX));
            QVERIFY(manifest && *manifest + 100 < bytes.size());
            flip_bit(folder + "/versions/1", *manifest + 20, 0);
        },
        2, "the kept version 2 is damaged: a piece does not match its hash: '");
    row(
        "version file copied over another number",
        [](const std::string& folder) { write_bytes(folder + "/versions/2", read_bytes(folder + "/versions/3")); }, 2,
        "the kept version 2 is damaged: its file holds version 3: '");
    row(
        "index entry with the hash of another text",
        [](const std::string& folder) {
            // Occurrence 2 is version 2, as the original's hash is number 0. Only the index
            // changes here; the version file stays whole, so the two disagree.
            set_in_index(folder, index_value(folder, "hash", 2), "\"" + hash_hex(chunk_hash("x")) + "\"");
        },
        2, "the kept version 2 is damaged: its file holds another text than the history index names");
    row(
        "index entry with another size",
        [](const std::string& folder) {
            // 118549 becomes 118548. Only version 2 has that size, so the first match is the right
            // entry.
            set_in_index(folder, "\"size\": " + std::to_string(SECOND.size()),
                         "\"size\": " + std::to_string(SECOND.size() - 1));
        },
        2, "the kept version 2 is damaged: its file holds a text of");
    row(
        "version file cut short",
        [](const std::string& folder) {
            // Half the file still holds the whole manifest, which is why the error is about a
            // piece out of reach and not about the manifest.
            const std::string bytes = read_bytes(folder + "/versions/1");
            write_bytes(folder + "/versions/1", bytes.substr(0, bytes.size() / 2));
        },
        1, "the kept version 1 is damaged: a piece lies past the end of the file");
    row(
        "ten pieces of 4 GiB declared in 456 bytes",
        [](const std::string& folder) {
            // The manifest takes 24 + 10 * 40 = 424 bytes, which is also the offset of the 32-byte
            // tail, 456 in all. The declared text is 10 * 4294967295 = 42949672950 bytes, the
            // number the error must name.
            const std::string file =
                older_file_declaring(3, 10ULL * 0xFFFFFFFFULL, std::vector<std::uint32_t>(10, 0xFFFFFFFFU), 32, 424,
                                     std::string(32, '\x28'));
            QCOMPARE(file.size(), std::size_t(456));
            write_bytes(folder + "/versions/3", file);
        },
        3, "the kept version 3 is damaged: it declares a text of 42949672950 bytes");
    row(
        "a piece of 1 GiB declared in 96 bytes",
        [](const std::string& folder) {
            // One entry gives 24 + 40 = 64 bytes, then the tail makes 96. The size of the piece
            // and that of the text agree, so only their magnitude can give the file away.
            const std::string file = older_file_declaring(3, 1ULL << 30, {1U << 30}, 32, 64, std::string(32, '\x28'));
            QCOMPARE(file.size(), std::size_t(96));
            write_bytes(folder + "/versions/3", file);
        },
        3, "the kept version 3 is damaged: it declares a text of 1073741824 bytes");
    row(
        "a piece longer than any piece is cut",
        [](const std::string& folder) {
            // A text of 1 MiB is an acceptable size, unlike the 1 GiB of the row before, so the
            // read gets as far as the size of the single piece.
            write_bytes(folder + "/versions/3",
                        older_file_declaring(3, 1U << 20, {1U << 20}, 32, 64, std::string(32, '\x28')));
        },
        3, "the kept version 3 is damaged: it declares a piece of 1048576 bytes");
    row(
        "more pieces declared than the file holds",
        [](const std::string& folder) {
            std::string bytes = read_bytes(folder + "/versions/3");
            // 2^61 is chosen for its overflow: multiplied by an entry of 40 bytes it wraps to 0 in
            // 64 bits, so a bound computed by multiplying would let it through. In this copy's
            // format the count is at byte 24, not at 16 as in the older one.
            const std::uint64_t count = 1ULL << 61;
            std::memcpy(bytes.data() + 24, &count, sizeof count);
            write_bytes(folder + "/versions/3", bytes);
        },
        3, "the kept version 3 is damaged: it declares 2305843009213693952 pieces, more than the file holds");
    row(
        "index.json is a FIFO",
        [](const std::string& folder) {
            // Opening a FIFO to read normally waits for a writer, and none ever comes here, so a
            // store that opened it the plain way would hang the test instead of failing it.
            std::filesystem::remove(folder + "/index.json");
            QCOMPARE(::mkfifo((folder + "/index.json").c_str(), 0600), 0);
        },
        1, "index.json' is not a regular file");
    row(
        "index.json is a link to /dev/zero",
        [](const std::string& folder) {
            // /dev/zero has no end, so reading the file whole through the link would not finish.
            std::filesystem::remove(folder + "/index.json");
            QCOMPARE(::symlink("/dev/zero", (folder + "/index.json").c_str()), 0);
        },
        1, "index.json' is a link: the history is never read or kept through a link");
    row(
        "version file is a FIFO",
        [](const std::string& folder) {
            std::filesystem::remove(folder + "/versions/1");
            QCOMPARE(::mkfifo((folder + "/versions/1").c_str(), 0600), 0);
        },
        1, "versions/1' is not a regular file");
    row(
        "version file is a link to /dev/zero",
        [](const std::string& folder) {
            std::filesystem::remove(folder + "/versions/1");
            QCOMPARE(::symlink("/dev/zero", (folder + "/versions/1").c_str()), 0);
        },
        1, "versions/1' is a link: the history is never read or kept through a link");
    row(
        "versions folder is a link",
        [](const std::string& folder) {
            // The link is relative and leads to the real, undamaged versions. Following it would
            // give the right text, so the row shows that the link itself is refused.
            std::filesystem::rename(folder + "/versions", folder + "/elsewhere");
            QCOMPARE(::symlink("elsewhere", (folder + "/versions").c_str()), 0);
        },
        1, "versions' is a link: the history is never read or kept through a link");
    row(
        "history folder is a link",
        [](const std::string& folder) {
            // Here the whole history is intact behind the link as well; the folder's own path is
            // what must be refused.
            std::filesystem::rename(folder, folder + "-elsewhere");
            QCOMPARE(::symlink((folder + "-elsewhere").c_str(), folder.c_str()), 0);
        },
        1, "history' is a link: the history is never read or kept through a link");
}

void HistoryDamageTest::damagedTextIsReportedNeverHandedOut()
{
    QFETCH(Damage, damage);
    QFETCH(std::uint64_t, number);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const std::string folder = dir.filePath("history").toStdString();
    make_history(folder);
    damage(folder);
    // A check that fails inside the damage function leaves only that function. Without this the
    // test would go on with a history that was not damaged as the row says.
    if (QTest::currentTestFailed())
        return;

    HistoryStore store(folder);
    // Starts out filled, so the check for an empty text below shows that a failed read clears what
    // the caller passed in.
    std::string text = "stale";
    const Status read = store.read_text(number, text);
    QVERIFY2(!read, "a damaged text was handed out");
    QVERIFY2(QString::fromStdString(corvane::error_text(read)).contains(expected), corvane::error_text(read).c_str());
    QVERIFY(text.empty());
    // What is not damaged still reads.
    const QString tag = QString::fromUtf8(QTest::currentDataTag());
    // Left out for rows whose damage hits the index or a whole folder, since there no version can
    // be read. The choice goes by the row's name, so a new row of that kind needs one of these
    // phrases in it.
    if (!tag.contains(QStringLiteral("index.json")) && !tag.contains(QStringLiteral("folder is a link"))) {
        // Rows that read version 3 damage only its file, so version 1 is tried; all others leave
        // version 3 whole, as it needs nothing from the files they spoil.
        const std::uint64_t intact = number == 3 ? 1 : 3;
        QVERIFY(store.read_text(intact, text));
        QVERIFY(text == (intact == 1 ? FIRST : THIRD));
    }
}

void HistoryDamageTest::noSingleBitFlipGivesAnotherText_data()
{
    QTest::addColumn<std::uint64_t>("number");
    QTest::newRow("the original") << std::uint64_t(0);
    QTest::newRow("a version") << std::uint64_t(1);
}

// Every bit of the file, flipped in turn: the read fails, or (a bit zstd does not use) gives the
// text as it was, never another.
void HistoryDamageTest::noSingleBitFlipGivesAnotherText()
{
    QFETCH(std::uint64_t, number);
    QTemporaryDir dir;
    const std::string folder = dir.filePath("history").toStdString();
    HistoryStore store(folder);
    // Kept short because every bit of the file costs one write and one read.
    const std::string version = "127.0.0.1 localhost\n10.0.0.1 api.test\n";
    QVERIFY(store.keep_original_bytes(ORIGINAL, 1));
    QVERIFY(store.record(version, "Enabled Dev", 2, nullptr));
    const std::string path = folder + (number == 0 ? "/original.zst" : "/versions/1");
    const std::string& expected = number == 0 ? ORIGINAL : version;
    const std::string bytes = read_bytes(path);
    int caught = 0;
    for (std::size_t bit = 0; bit < bytes.size() * 8; ++bit) {
        std::string flipped = bytes;
        // Bit 19, for example, is bit 3 of byte 2. Each round starts from the untouched bytes, so
        // exactly one bit differs from the good file.
        flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
        write_bytes(path, flipped);
        std::string text;
        if (!store.read_text(number, text)) {
            ++caught;
            continue;
        }
        QVERIFY2(text == expected,
                 qPrintable(QStringLiteral("bit %1 gave: %2").arg(bit).arg(QString::fromStdString(text))));
    }
    // Shows that the flips reach the reader at all: a store answering from memory would return the
    // right text each time and pass the loop above.
    QVERIFY(caught > 0);
}

void HistoryDamageTest::filesOfOlderCopiesStillReadAndTieToTheirNumber()
{
    QTemporaryDir dir;
    const std::string folder = dir.filePath("history").toStdString();
    std::filesystem::create_directories(folder + "/versions");
    // As copies before hashes in the index and numbers in the files wrote them.
    write_bytes(folder + "/original.zst", compress_whole(ORIGINAL));
    // Both version files hold all their own pieces, and the index below has neither hashes nor
    // sources, so each read depends on its one file and the size in the index.
    write_bytes(folder + "/versions/1", older_file_holding(1, FIRST));
    write_bytes(folder + "/versions/2", older_file_holding(2, THIRD));
    write_bytes(
        folder + "/index.json",
        "{\"format\": 1, \"next\": 3, \"original\": {\"time\": 1, \"size\": " + std::to_string(ORIGINAL.size()) +
            "}, \"versions\": [{\"number\": 1, \"time\": 2, \"cause\": \"Enabled Block list\", \"size\": " +
            std::to_string(FIRST.size()) +
            ", \"sources\": []}, {\"number\": 2, \"time\": 3, \"cause\": \"Enabled Dev\", \"size\": " +
            std::to_string(THIRD.size()) + ", \"sources\": []}]}\n");
    HistoryStore store(folder);
    std::string text;
    QVERIFY(store.read_text(0, text));
    QVERIFY(text == ORIGINAL);
    QVERIFY(store.read_text(1, text));
    QVERIFY(text == FIRST);
    QVERIFY(store.read_text(2, text));
    QVERIFY(text == THIRD);

    // Such a file does not name its number; the index's entry ties it all the same.
    const std::string first_file = read_bytes(folder + "/versions/1");
    write_bytes(folder + "/versions/1", read_bytes(folder + "/versions/2"));
    // FIRST has 118542 bytes and the file copied over it holds THIRD's 3700, so the index and the
    // file disagree. Only the start of the error is compared, leaving open which check found it.
    const Status copied = store.read_text(1, text);
    QVERIFY(!copied);
    QVERIFY2(corvane::error_text(copied).find("the kept version 1 is damaged: ") == 0,
             corvane::error_text(copied).c_str());
    // Version 1 has to be whole again, because it is read once more after the new version is
    // recorded.
    write_bytes(folder + "/versions/1", first_file);

    // The first start of this copy gives the original its hash; from then on a flipped bit is found.
    QVERIFY(index_value(folder, "hash", 0).empty());
    store.tidy();
    QCOMPARE(index_value(folder, "hash", 0), "\"" + hash_hex(chunk_hash(ORIGINAL)) + "\"");
    std::uint64_t number = 0;
    // Adds a version in the new format on top of the older files. It takes number 3, the index's
    // "next", and the older ones must still read afterwards.
    QVERIFY(store.record(SECOND, "Typing in Block list", 4, &number));
    QCOMPARE(number, std::uint64_t(3));
    QVERIFY(store.read_text(3, text));
    QVERIFY(text == SECOND);
    QVERIFY(store.read_text(1, text));
    QVERIFY(text == FIRST);
    // The same flip as in the damage rows, 'a' to 'e'. It can be found only because tidy() has
    // stored the original's hash by now.
    const std::size_t at = read_bytes(folder + "/original.zst").find("localhost");
    flip_bit(folder + "/original.zst", at + 3, 2);
    QVERIFY(!store.read_text(0, text));
}

void HistoryDamageTest::indexSetBackNeverWritesOverAVersion()
{
    QTemporaryDir dir;
    const std::string folder = dir.filePath("history").toStdString();
    make_history(folder);
    // The entries of versions 1 to 3 stay in the index and their files on disk; only the counter
    // is wrong. Taken at its word, it would put the new text over versions/2.
    set_in_index(folder, "\"next\": 4", "\"next\": 2");
    HistoryStore store(folder);
    std::uint64_t number = 0;
    QVERIFY(store.record("10.0.0.9 new.test\n", "Typing in Dev", 5, &number));
    // The number is one past the highest version that exists, not the 2 the index asked for. The
    // reads below then show that versions 2 and 3 kept their texts.
    QCOMPARE(number, std::uint64_t(4));
    std::string text;
    QVERIFY(store.read_text(2, text));
    QVERIFY(text == SECOND);
    QVERIFY(store.read_text(3, text));
    QVERIFY(text == THIRD);
    QVERIFY(store.read_text(4, text));
    QCOMPARE(text, std::string("10.0.0.9 new.test\n"));
}

// Another program of the same user swaps the versions folder for a link to another folder and back,
// as fast as it can, while versions are kept and pruned: nothing there is ever removed.
void HistoryDamageTest::pruningNeverFollowsASwappedFolder()
{
#ifndef __linux__
    QSKIP("swaps the folder with renameat2(RENAME_EXCHANGE), which only Linux has");
#else
    QTemporaryDir dir;
    const std::string folder = dir.filePath("history").toStdString();
    const std::string bait = dir.filePath("bait").toStdString();
    HistoryStore store(folder, HistoryLimits{UINT64_MAX, 2});
    QVERIFY(store.record("first\n", "Typing in Dev", 1, nullptr));
    std::filesystem::create_directories(bait);
    // The digits are names the store gives its own versions, and "7.tmp-1" has the form of a
    // writer's leftover, so pruning or cleaning through the link would hit them. The other two
    // must survive simply because they are in the folder.
    const std::vector<std::string> bait_names = {"1", "2", "3", "4", "passwd", "shadow", "7.tmp-1"};
    for (const std::string& name : bait_names)
        write_bytes(bait + "/" + name, "keep me\n");
    // The link lies beside the versions folder, where the two names can be exchanged. Its target
    // is an absolute path, so it still leads to the bait after it has moved.
    QCOMPARE(::symlink(bait.c_str(), (folder + "/swap").c_str()), 0);

    std::atomic<bool> stop = false;
    std::atomic<int> swaps = 0;
    std::thread swapper([&] {
        while (!stop) {
            // The exchange is atomic, so "versions" exists at every moment, as the real folder or
            // as the link. The store can therefore meet the link between any two of its steps, not
            // just a missing folder.
            if (::renameat2(AT_FDCWD, (folder + "/versions").c_str(), AT_FDCWD, (folder + "/swap").c_str(),
                            RENAME_EXCHANGE) == 0)
                ++swaps;
        }
    });
    int kept = 0;
    // Failures are expected while the link is in place, so they are counted, not checked. A
    // QVERIFY here would return with the thread still running, and destroying a joinable
    // std::thread ends the program.
    for (int i = 0; i < 300; ++i)
        kept += store.record("version " + std::to_string(i) + "\n", "Typing in Dev", 2 + i, nullptr) ? 1 : 0;
    stop = true;
    swapper.join();
    // After an odd number of swaps the link is left under the name "versions". One more exchange
    // puts the real folder back, which the reads at the end need.
    if (std::filesystem::is_symlink(folder + "/versions"))
        QCOMPARE(::renameat2(AT_FDCWD, (folder + "/versions").c_str(), AT_FDCWD, (folder + "/swap").c_str(),
                             RENAME_EXCHANGE),
                 0);

    // These two guard against an empty pass: the folder must really have been swapped many times,
    // and some versions must have been kept in between.
    QVERIFY(swaps > 100);
    QVERIFY(kept > 0);
    for (const std::string& name : bait_names)
        QVERIFY2(read_bytes(bait + "/" + name) == "keep me\n", name.c_str());
    std::vector<HistoryEntry> entries;
    QVERIFY(store.list(entries));
    std::string text;
    QVERIFY(store.read_text(entries.front().number, text));
#endif
}

void HistoryDamageTest::startRemovesWhatAKilledWriterLeft()
{
    QTemporaryDir dir;
    const std::string folder = dir.filePath("history").toStdString();
    make_history(folder);
    // One leftover for each kind of file the store writes, named like the target with ".tmp-" and
    // a number behind it. The text file written below has no such ending and must stay.
    const std::vector<std::string> leftovers = {"/versions/4.tmp-31337", "/index.json.tmp-31337",
                                                "/original.zst.tmp-2"};
    for (const std::string& name : leftovers)
        write_bytes(folder + name, "half a file");
    write_bytes(folder + "/versions/notes.txt", "the user's own\n");
    HistoryStore store(folder);
    {
        // A writer at work: its files are its own business.
        const HeldLock lock(folder);
        // While another holds the lock, the temporary files may belong to a write still going on,
        // and removing them would break it. The lock ends with this block, so the second tidy()
        // finds it free.
        QVERIFY(lock.held());
        store.tidy();
        for (const std::string& name : leftovers)
            QVERIFY2(std::filesystem::exists(folder + name), name.c_str());
    }
    store.tidy();
    for (const std::string& name : leftovers)
        QVERIFY2(!std::filesystem::exists(folder + name), name.c_str());
    QVERIFY(std::filesystem::exists(folder + "/versions/notes.txt"));
    std::string text;
    QVERIFY(store.read_text(3, text));
    QVERIFY(text == THIRD);
}

void HistoryDamageTest::heldLockIsNamedAsTheHistorys()
{
    QTemporaryDir dir;
    const std::string folder = dir.filePath("history").toStdString();
    make_history(folder);
    const HeldLock lock(folder);
    QVERIFY(lock.held());
    // The lock was taken before this store was made, and the message must name both the history
    // and the lock file's path, so that the user can tell what is in the way.
    const Status recorded = HistoryStore(folder).record("new\n", "Typing in Dev", 9, nullptr);
    QVERIFY(!recorded);
    QCOMPARE(corvane::error_text(recorded),
             "the history of /etc/hosts is locked by another program (" + folder + "/index.json.lock)");
}

void HistoryDamageTest::folderOfAnotherUserIsLeftAlone()
{
    // Only root may give a folder to another user, so for others the test is skipped rather than
    // failed.
    if (::geteuid() != 0)
        QSKIP("gives the folder to another user: needs root");
    QTemporaryDir dir;
    const std::string folder = dir.filePath("history").toStdString();
    make_history(folder);
    // Only the folder changes hands; the files in it still belong to root. The refusal must
    // therefore come from the owner of the folder, and 4242 is the uid the message has to name.
    QCOMPARE(::chown(folder.c_str(), 4242, 4242), 0);
    const std::string index_before = read_bytes(folder + "/index.json");
    HistoryStore store(folder);
    std::vector<HistoryEntry> entries;
    const Status listed = store.list(entries);
    const Status recorded = store.record("new\n", "Typing in Dev", 9, nullptr);
    // Reading and recording must be refused with the same words.
    for (const Status& status : {listed, recorded}) {
        QVERIFY(!status);
        QCOMPARE(corvane::error_text(status),
                 "'" + folder +
                     "' belongs to uid 4242, not to user root: the history is never read or kept in "
                     "another user's folder");
    }
    QCOMPARE(read_bytes(folder + "/index.json"), index_before);
    // 4 would have been the next number, so its absence, with the index unchanged to the byte,
    // shows that the refused record left nothing behind.
    QVERIFY(!std::filesystem::exists(folder + "/versions/4"));
}

// No application object is created, since these tests need no event loop.
QTEST_APPLESS_MAIN(HistoryDamageTest)
#include "core_history_damage_test.moc"
