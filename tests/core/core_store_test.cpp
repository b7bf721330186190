// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/store/profile_store.h"

#include <QtTest>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>

using namespace corvane;

namespace {

// Tests that ProfileStore reads, repairs and writes the profile file as specified, down to exact
// bytes, file modes and error texts. Qt Test gives each run of a test slot a fresh temporary
// folder, in which the test plants a file, loads it, saves the result and compares the bytes and
// folder listing with what it expects. Slots ending in _data supply the rows that the slot of the
// same base name fetches by column name. A fixture list and its expected text serve as a pair for
// both directions, writing and reading. Loading comes before saving in the damage tests, because a
// load only reports damage and the save after it keeps the original aside.
std::string read_bytes(const std::string& path)
{
    // Binary mode and a raw buffer copy keep the bytes as they are on disk. A file that cannot be
    // opened gives an empty string here, not an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_bytes(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement, and the
    // store can read the file as soon as the call returns. An existing file is truncated first.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Replaces the occurrences of a token from left to right. The token must not be empty, because an
// empty one matches at any position and the loop would not end.
std::string replaced(std::string text, const std::string& token, const std::string& by)
{
    // The search resumes behind the inserted text, so a replacement that itself contains the token
    // is not replaced again.
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + by.size()))
        text.replace(at, token.size(), by);
    return text;
}

// Lists the bare names in the folder, hidden ones included, so a temporary file left behind by a
// save shows up in a comparison.
std::vector<std::string> folder_entries(const QTemporaryDir& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path().toStdString()))
        names.push_back(entry.path().filename().string());
    // The directory iterator gives names in no fixed order; sorting lets callers compare against a
    // literal list.
    std::sort(names.begin(), names.end());
    return names;
}

// Builds the list whose saved form is FIXTURE_TEXT. Members are written in the order they are
// inserted here, so a change to a value or to the order needs the same change in that text.
ProfileList fixture_profiles()
{
    using Json = nlohmann::ordered_json;
    // Start from an explicit object; the ordered JSON type then keeps members in insertion order
    // instead of sorting them by key.
    Profile first = Profile::object();
    first["id"] = "11111111-2222-4333-8444-555555555555";
    first["name"] = "开发 环境";
    // Every character that needs care: escapes, low control characters, and what is written as itself.
    first["content"] = "127.0.0.1 本地\n\"q\" \\ \r\t\b\f\x01\x1f / \x7f \u2028 \u2029 end";
    first["checked"] = true;
    // This member and the three after it are extra ones beside id, name, content and checked. They
    // show that a save carries along members it does not need itself.
    first["colour"] = "#ff0000";
    // Covers the number forms the writer must get right: the three non-finite values, which
    // standard JSON cannot express, 1.0 keeping its fraction, 1e100 written as 1e+100, and the
    // largest unsigned 64-bit integer, 18446744073709551615.
    first["weights"] = Json::array({std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity(), 1.0, 0.1, 1e100, -7,
                                    std::numeric_limits<std::uint64_t>::max()});
    // An empty object and an empty list have to come out as {} and [] on one line, unlike filled
    // ones, which are spread over several lines.
    first["meta"] = Json::object();
    first["tags"] = Json::array();
    Profile second = Profile::object();
    second["id"] = "66666666-7777-4888-9999-000000000000";
    second["name"] = "Off";
    second["content"] = "";
    second["checked"] = false;
    return {first, second};
}

// The expected file, line by line. U+007F, U+2028 and U+2029 stand in it as themselves; tokens keep
// them visible here.
std::string with_raw_characters(std::string text)
{
    // The three passes can run in any order, since no replacement contains another token.
    return replaced(replaced(replaced(std::move(text), "<DEL>", "\x7f"), "<LS>", "\u2028"), "<PS>", "\u2029");
}

// The layout uses two spaces per level and has no line feed after the last brace. Tests use it
// both as the expected result of a save and as the input of a load, so it must stay in a form that
// the reader accepts without a note.
const std::string FIXTURE_TEXT = with_raw_characters(
    "{\n"
    "  \"profiles\": [\n"
    "    {\n"
    "      \"id\": \"11111111-2222-4333-8444-555555555555\",\n"
    "      \"name\": \"开发 环境\",\n"
    "      \"content\": \"127.0.0.1 本地\\n\\\"q\\\" \\\\ \\r\\t\\b\\f\\u0001\\u001f / <DEL> <LS> <PS> end\",\n"
    "      \"checked\": true,\n"
    "      \"colour\": \"#ff0000\",\n"
    "      \"weights\": [\n"
    "        NaN,\n"
    "        Infinity,\n"
    "        -Infinity,\n"
    "        1.0,\n"
    "        0.1,\n"
    "        1e+100,\n"
    "        -7,\n"
    "        18446744073709551615\n"
    "      ],\n"
    "      \"meta\": {},\n"
    "      \"tags\": []\n"
    "    },\n"
    "    {\n"
    "      \"id\": \"66666666-7777-4888-9999-000000000000\",\n"
    "      \"name\": \"Off\",\n"
    "      \"content\": \"\",\n"
    "      \"checked\": false\n"
    "    }\n"
    "  ]\n"
    "}");

// Has neither content nor checked, yet loads without a note, so those two members are optional.
// Its compact spelling differs from the store's layout, which makes a rewritten file easy to tell
// from an untouched one.
const std::string ONE_GOOD_RECORD = "{\"profiles\": [{\"id\": \"a\", \"name\": \"kept\"}]}";

}  // namespace

class StoreTest final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function, and again for each data row, so no row sees
    // files from another. Replacing the pointer deletes the previous folder with its contents.
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // Only the name is fixed here; the file does not exist until a test or a save creates it.
        path_ = dir_->filePath("data.json").toStdString();
    }

    void store_is_written_in_its_exact_layout()
    {
        ProfileStore store(path_);
        QVERIFY(store.save(fixture_profiles()).has_value());
        QCOMPARE(QByteArray::fromStdString(read_bytes(path_)), QByteArray::fromStdString(FIXTURE_TEXT));
        // Just the store is left: the temporary file a save writes first must have taken its place
        // or gone.
        QCOMPARE(folder_entries(*dir_), std::vector<std::string>{"data.json"});

        // An empty list stays on the line of its member name, even at the top of the file.
        QCOMPARE(dump_store({}), std::string("{\n  \"profiles\": []\n}"));
    }

    // Reading and writing must be exact inverses for a file already in the store's layout,
    // including its unknown members and non-finite numbers.
    void load_then_save_gives_identical_bytes()
    {
        write_bytes(path_, FIXTURE_TEXT);
        ProfileStore store(path_);
        const StoreLoad loaded = store.load();
        QVERIFY(loaded.notes.empty());
        QCOMPARE(loaded.profiles.size(), std::size_t(2));
        QCOMPARE(profile_name(loaded.profiles[0]), std::string_view("开发 环境"));
        QCOMPARE(profile_content(loaded.profiles[0]), profile_content(fixture_profiles()[0]));
        // NaN is not equal to itself, so an equality check could not pass here.
        QVERIFY(std::isnan(loaded.profiles[0]["weights"][0].get<double>()));

        QVERIFY(store.save(loaded.profiles).has_value());
        QCOMPARE(QByteArray::fromStdString(read_bytes(path_)), QByteArray::fromStdString(FIXTURE_TEXT));
        // Nothing was lost in reading, so the save has no original to protect and makes no copy.
        QVERIFY(!store.kept_aside_path().has_value());
    }

    // Input may be spelled differently from the store's own layout. Spacing and string escapes are
    // normalised on saving, while unusual number spellings are kept.
    void other_spellings_are_read_and_written_in_the_store_form()
    {
        // The member "profiles" stands here twice, with record a first and record b last; only b
        // survives. The top-level member "dropped" is not written back, because dump_store gets
        // the profiles alone.
        write_bytes(path_, "{\"profiles\":[{\"id\":\"a\",\"name\":\"\\u00e9\\/\\ud83d\\udcc4 NaN\",\"n\":1E2,"
                           "\"z\":-0.0,\"big\":1e400,\"list\":[ "
                           "]}],\"dropped\":true,\"profiles\":[{\"id\":\"b\",\"name\":\"last\"}]}");
        ProfileStore store(path_);
        const StoreLoad loaded = store.load();
        QVERIFY(loaded.notes.empty());
        // A repeated member name takes the last value, as the usual readers do.
        QCOMPARE(
            dump_store(loaded.profiles),
            std::string("{\n  \"profiles\": [\n    {\n      \"id\": \"b\",\n      \"name\": \"last\"\n    }\n  ]\n}"));

        // The same record without the repeat. The escapes become é, / and one emoji from its
        // surrogate pair, NaN inside a string stays plain text, and 1E2, -0.0 and 1e400 keep their
        // spelling. The list holding only a space becomes [].
        write_bytes(path_, "{\"profiles\":[{\"id\":\"a\",\"name\":\"\\u00e9\\/\\ud83d\\udcc4 NaN\",\"n\":1E2,"
                           "\"z\":-0.0,\"big\":1e400,\"list\":[ ]}]}");
        QCOMPARE(dump_store(store.load().profiles),
                 std::string("{\n  \"profiles\": [\n    {\n      \"id\": \"a\",\n      \"name\": \"é/📄 NaN\",\n"
                             "      \"n\": 1E2,\n      \"z\": -0.0,\n      \"big\": 1e400,\n      \"list\": []\n"
                             "    }\n  ]\n}"));
    }

    void clean_files_load_without_a_note_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("count");
        // A default-constructed QByteArray is null, which the test takes as the sign to write no
        // file at all.
        QTest::addRow("no file") << QByteArray() << 0;
        QTest::addRow("empty object") << QByteArray("{}") << 0;
        // An object without a "profiles" member counts as an empty list. A member of that name
        // holding something other than a list is damage, as the repair rows further down show.
        QTest::addRow("other top-level members only") << QByteArray(" {\"version\": 2}\n") << 0;
        QTest::addRow("empty list") << QByteArray("{\"profiles\": []}") << 0;
        QTest::addRow("one record") << QByteArray::fromStdString(ONE_GOOD_RECORD) << 1;
    }

    void clean_files_load_without_a_note()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, count);
        if (!text.isNull())
            write_bytes(path_, text.toStdString());
        ProfileStore store(path_);
        const StoreLoad loaded = store.load();
        QVERIFY(loaded.notes.empty());
        QCOMPARE(loaded.profiles.size(), std::size_t(count));
        QVERIFY(store.save(loaded.profiles).has_value());
        QVERIFY(!store.kept_aside_path().has_value());
        // Holds for the row without a file too: the save creates the store, and in no row does a
        // copy appear beside it.
        QCOMPARE(folder_entries(*dir_), std::vector<std::string>{"data.json"});
    }

    // Each row fails as a whole, so no profile is recovered from it, even where a complete record
    // could be picked out, as behind the byte-order mark.
    void unreadable_file_is_kept_aside_before_the_first_save_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addRow("byte-order mark") << "\xef\xbb\xbf" + QByteArray::fromStdString(ONE_GOOD_RECORD);
        QTest::addRow("raw tab in a string") << QByteArray("{\"profiles\": [{\"id\": \"a\", \"name\": \"x\ty\"}]}");
        QTest::addRow("raw line feed in a string")
            << QByteArray("{\"profiles\": [{\"id\": \"a\", \"name\": \"x\ny\"}]}");
        QTest::addRow("syntax error") << QByteArray("{\"profiles\": [{\"id\": \"a\",}]}");
        // Only the spellings NaN, Infinity and -Infinity appear in the store's layout; the
        // lowercase form is a syntax error.
        QTest::addRow("lowercase nan") << QByteArray("{\"profiles\": [], \"x\": nan}");
        QTest::addRow("trailing text") << QByteArray("{\"profiles\": []} x");
        QTest::addRow("empty file") << QByteArray("");
        QTest::addRow("top level is a list") << QByteArray("[{\"id\": \"a\", \"name\": \"x\"}]");
        QTest::addRow("top level is a string") << QByteArray("\"profiles\"");
        QTest::addRow("invalid UTF-8") << QByteArray("{\"profiles\": [{\"id\": \"a\", \"name\": \"\xff\"}]}");
        // With 100000 open brackets the reader has to give up with an ordinary error. Recursing
        // once per level could exhaust the stack and end the whole test program.
        QTest::addRow("nested past any use") << QByteArray("{\"profiles\": ") + QByteArray(100000, '[');
        QTest::addRow("truncated") << QByteArray::fromStdString(FIXTURE_TEXT.substr(0, FIXTURE_TEXT.size() / 2));
    }

    // Load reports the damage and names the copy to come, but the copy is made only by the first
    // save. Until then the user's file must stay byte for byte as it was.
    void unreadable_file_is_kept_aside_before_the_first_save()
    {
        QFETCH(QByteArray, text);
        const std::string original = text.toStdString();
        write_bytes(path_, original);
        ProfileStore store(path_);
        const StoreLoad loaded = store.load();
        QVERIFY(loaded.profiles.empty());
        QCOMPARE(loaded.notes.size(), std::size_t(1));
        QVERIFY(loaded.notes[0].find(path_ + ".corrupt-") != std::string::npos);
        QCOMPARE(read_bytes(path_), original);  // loading never writes

        QVERIFY(store.save({make_profile("new", "")}).has_value());
        QVERIFY(store.kept_aside_path().has_value());
        const std::string kept = *store.kept_aside_path();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        QVERIFY(kept.rfind(path_ + ".corrupt-", 0) == 0);
        QCOMPARE(read_bytes(kept), original);
        // The store now holds the one new profile, so the same object can load it again normally.
        QCOMPARE(store.load().profiles.size(), std::size_t(1));

        // Only the first save keeps the original: the next one has nothing left to protect.
        QVERIFY(store.save({}).has_value());
        QCOMPARE(folder_entries(*dir_).size(), std::size_t(2));
    }

    // The expected note carries two counts: elements dropped because they are not objects, and
    // records kept after a repair to their name or id.
    void damaged_records_are_repaired_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QByteArray>("note");
        QTest::addRow("profiles not a list") << QByteArray("{\"profiles\": {\"id\": \"a\", \"name\": \"x\"}}")
                                             << QStringList{} << QByteArray("no list of profiles");
        QTest::addRow("element not an object")
            << QByteArray("{\"profiles\": [1, \"x\", null, {\"id\": \"a\", \"name\": \"kept\"}, []]}")
            << QStringList{"kept"} << QByteArray("4 records dropped, 0 records repaired");
        QTest::addRow("missing or odd name")
            << QByteArray(
                   "{\"profiles\": [{\"id\": \"a\"}, {\"id\": \"b\", \"name\": 5}, {\"id\": \"c\", \"name\": \"ok\"}]}")
            << QStringList{"Unnamed", "Unnamed", "ok"} << QByteArray("0 records dropped, 2 records repaired");
        // Three repairs: the first record has no id, the second has a number as its id, and the
        // fourth repeats "x". The third keeps "x" because it came first.
        QTest::addRow("missing, odd or repeated id")
            << QByteArray(
                   "{\"profiles\": [{\"name\": \"a\"}, {\"id\": 7, \"name\": \"b\"}, {\"id\": \"x\", \"name\": \"c\"},"
                   " {\"id\": \"x\", \"name\": \"d\"}]}")
            << QStringList{"a", "b", "c", "d"} << QByteArray("0 records dropped, 3 records repaired");
    }

    void damaged_records_are_repaired()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, names);
        QFETCH(QByteArray, note);
        write_bytes(path_, text.toStdString());
        ProfileStore store(path_);
        const StoreLoad loaded = store.load();
        QCOMPARE(loaded.notes.size(), std::size_t(1));
        QVERIFY2(loaded.notes[0].find(note.toStdString()) != std::string::npos, loaded.notes[0].c_str());

        QStringList got;
        // The set holds views into the loaded profiles, so it must not outlive them. A repeated id
        // makes the insertion report false.
        std::set<std::string_view> ids;
        for (const Profile& p : loaded.profiles) {
            got << QString::fromStdString(std::string(profile_name(p)));
            QVERIFY(!profile_id(p).empty());
            QVERIFY(ids.insert(profile_id(p)).second);
        }
        QCOMPARE(got, names);

        QVERIFY(store.save(loaded.profiles).has_value());
        QVERIFY(store.kept_aside_path().has_value());
        // A repair also changes the user's data, so the original is kept aside just as for a file
        // that could not be read.
        QCOMPARE(read_bytes(*store.kept_aside_path()), text.toStdString());
    }

    void repaired_record_keeps_its_members_in_place()
    {
        write_bytes(
            path_,
            "{\"profiles\": [{\"colour\": \"red\", \"name\": 1, \"id\": \"a\"}, {\"id\": \"a\", \"name\": \"b\"}]}");
        ProfileStore store(path_);
        const StoreLoad loaded = store.load();
        // The odd name is overwritten where it stands, between colour and id, instead of being
        // removed and added at the end.
        QCOMPARE(loaded.profiles[0].dump(), std::string("{\"colour\":\"red\",\"name\":\"Unnamed\",\"id\":\"a\"}"));
        // The second record repeats the id "a" and gets a new one in the same first position. The
        // new id has the 36 characters of a UUID's text form: 32 digits and 4 hyphens.
        QCOMPARE(loaded.profiles[1].begin().key(), std::string("id"));
        QVERIFY(profile_id(loaded.profiles[1]) != "a");
        QCOMPARE(profile_id(loaded.profiles[1]).size(), std::size_t(36));
    }

    // Copies are named by a timestamp to the second, so two can want the same name. The one made
    // later has to find another name.
    void keeping_aside_never_overwrites_an_earlier_copy()
    {
        write_bytes(path_, "not json");
        ProfileStore store(path_);
        store.load();
        const QDateTime now = QDateTime::currentDateTime();
        std::vector<std::string> taken;
        // Takes the names for this second and the next two, so the save still meets a taken name
        // if the clock ticks on meanwhile. The files appear after the load, so a name found free
        // at that time is no longer enough.
        for (int s = 0; s < 3; ++s) {
            taken.push_back(path_ + ".corrupt-" + now.addSecs(s).toString("yyyyMMdd-HHmmss").toStdString());
            write_bytes(taken.back(), "earlier copy");
        }
        QVERIFY(store.save({}).has_value());
        const std::string kept = *store.kept_aside_path();
        QVERIFY(std::find(taken.begin(), taken.end(), kept) == taken.end());
        QCOMPARE(read_bytes(kept), std::string("not json"));
        for (const std::string& earlier : taken)
            QCOMPARE(read_bytes(earlier), std::string("earlier copy"));
    }

    void unreadable_store_that_cannot_be_copied_is_not_replaced()
    {
        // A folder at the store's path can be neither read nor copied, even by root.
        QVERIFY(QDir().mkpath(QString::fromStdString(path_)));
        ProfileStore store(path_);
        const StoreLoad loaded = store.load();
        QCOMPARE(loaded.notes.size(), std::size_t(1));
        QVERIFY(loaded.notes[0].find("[Errno 21] Is a directory: '" + path_ + "'") != std::string::npos);

        // The copy has to succeed before the original may be replaced. As it cannot be made here,
        // the save must fail and leave the path alone.
        const Status saved = store.save({make_profile("new", "")});
        QVERIFY(!saved.has_value());
        QVERIFY(corvane::error_text(saved).find("[Errno 21]") != std::string::npos);
        QVERIFY(std::filesystem::is_directory(path_));
        QVERIFY(!store.kept_aside_path().has_value());
    }

    void failed_save_reports_the_error_and_leaves_no_temporary_file()
    {
        const std::string missing_folder = dir_->filePath("gone/data.json").toStdString();
        const Status saved = ProfileStore(missing_folder).save({});
        QVERIFY(!saved.has_value());
        // The message names the store's own path, not that of a temporary file, which the user
        // would not recognise.
        QCOMPARE(corvane::error_text(saved), "[Errno 2] No such file or directory: '" + missing_folder + "'");
        QVERIFY(folder_entries(*dir_).empty());
    }

    // A save that must wait (corvanectl's, until the helper has written /etc/hosts) has its new text
    // beside the store during the wait, and the store as it was until the wait ends.
    void save_replaces_the_store_only_after_its_wait()
    {
        write_bytes(path_, ONE_GOOD_RECORD);
        ProfileStore store(path_);
        bool waited = false;
        // The callback runs once the new text is complete on disk but before it takes the store's
        // place, so both files exist while it runs.
        const Status saved = store.save(fixture_profiles(), [&] {
            waited = true;
            QCOMPARE(read_bytes(path_), ONE_GOOD_RECORD);
            QCOMPARE(folder_entries(*dir_).size(), std::size_t(2));  // the store and its new text
        });
        QVERIFY(saved.has_value());
        // Without this flag a save that skipped the callback would pass, since the checks inside
        // it would not run.
        QVERIFY(waited);
        QCOMPARE(QByteArray::fromStdString(read_bytes(path_)), QByteArray::fromStdString(FIXTURE_TEXT));
        QCOMPARE(folder_entries(*dir_), std::vector<std::string>{"data.json"});
    }

    // The profiles' texts can name internal hosts: a save leaves the store readable by its owner only,
    // whatever mode the file it replaces had.
    void save_makes_the_store_its_owners_alone()
    {
        write_bytes(path_, ONE_GOOD_RECORD);
        QCOMPARE(::chmod(path_.c_str(), 0644), 0);
        ProfileStore store(path_);
        QVERIFY(store.save(store.load().profiles).has_value());
        struct stat info {};
        QCOMPARE(::stat(path_.c_str(), &info), 0);
        // The mask drops the file-type bits from the mode and keeps the permission and special
        // bits.
        QCOMPARE(info.st_mode & 07777, mode_t(0600));
    }

    // Members the program does not know come back digit for digit, whatever a double would make of
    // them; numbers the writer gives back as they stand stay numbers.
    void numbers_are_written_back_digit_for_digit_data()
    {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<bool>("kept_as_text");
        // One more than the largest unsigned 64-bit integer. The next row is likewise one below
        // the smallest signed one, so neither fits an integer type.
        QTest::addRow("2^64") << QByteArray("18446744073709551616") << true;
        QTest::addRow("negative beyond 64 bits") << QByteArray("-9223372036854775809") << true;
        QTest::addRow("5000 digits") << QByteArray(5000, '7') << true;
        // A double cannot tell this from 0.1, so going through one would lose the remaining
        // digits.
        QTest::addRow("long decimal") << QByteArray("0.1000000000000000055511151231257827") << true;
        QTest::addRow("exponent") << QByteArray("6.02214076e23") << true;
        QTest::addRow("capital exponent with sign") << QByteArray("1E+2") << true;
        QTest::addRow("tiny") << QByteArray("1e-400") << true;
        // As an integer, minus zero loses its sign. The form -0.0 in the last row is a double,
        // which keeps it, so that one may stay a number.
        QTest::addRow("minus zero") << QByteArray("-0") << true;
        QTest::addRow("trailing zero") << QByteArray("2.50") << true;
        QTest::addRow("plain integer") << QByteArray("42") << false;
        QTest::addRow("plain negative") << QByteArray("-7") << false;
        QTest::addRow("plain decimal") << QByteArray("0.5") << false;
        QTest::addRow("minus zero decimal") << QByteArray("-0.0") << false;
    }

    void numbers_are_written_back_digit_for_digit()
    {
        QFETCH(QByteArray, number);
        QFETCH(bool, kept_as_text);
        // The number stands once as a member and once as a list element, since both places have to
        // preserve it. The text is already in the store's layout, so the saved file must equal it
        // exactly.
        const std::string text = "{\n  \"profiles\": [\n    {\n      \"id\": \"a\",\n      \"name\": \"x\",\n"
                                 "      \"n\": " +
                                 number.toStdString() + ",\n      \"list\": [\n        " + number.toStdString() +
                                 "\n      ]\n    }\n  ]\n}";
        write_bytes(path_, text);
        ProfileStore store(path_);
        const StoreLoad loaded = store.load();
        QVERIFY(loaded.notes.empty());
        QCOMPARE(loaded.profiles.size(), std::size_t(1));
        QCOMPARE(loaded.profiles[0]["n"].is_number(), !kept_as_text);
        QVERIFY(store.save(loaded.profiles).has_value());
        QCOMPARE(QByteArray::fromStdString(read_bytes(path_)), QByteArray::fromStdString(text));
    }

    // A "checked" held as number text is not true, so the profile is off; the number stays as written.
    void checked_kept_as_number_text_is_off_and_kept_data()
    {
        QTest::addColumn<QByteArray>("number");
        QTest::addRow("big") << QByteArray("18446744073709551616");
        QTest::addRow("huge") << QByteArray("1e400");
        QTest::addRow("minus zero") << QByteArray("-0");
        QTest::addRow("zero with exponent") << QByteArray("0e5");
        QTest::addRow("underflow") << QByteArray("1e-400");
    }

    void checked_kept_as_number_text_is_off_and_kept()
    {
        QFETCH(QByteArray, number);
        const std::string text = "{\n  \"profiles\": [\n    {\n      \"id\": \"a\",\n      \"name\": \"x\",\n"
                                 "      \"checked\": " +
                                 number.toStdString() + "\n    }\n  ]\n}";
        write_bytes(path_, text);
        ProfileStore store(path_);
        const StoreLoad loaded = store.load();
        QCOMPARE(loaded.profiles.size(), std::size_t(1));
        // Such a value must neither count as on nor make the lookup fail, and reading it must not
        // change what is saved.
        QVERIFY(!profile_checked(loaded.profiles[0]));
        QVERIFY(store.save(loaded.profiles).has_value());
        QCOMPARE(QByteArray::fromStdString(read_bytes(path_)), QByteArray::fromStdString(text));
    }

    // Half a surrogate pair cannot be UTF-8 text: it is read as U+FFFD, the note says so and the
    // original is kept aside once, while every profile stays in the list.
    void lone_surrogate_escape_reads_as_replacement_character_data()
    {
        QTest::addColumn<QByteArray>("escapes");
        QTest::addColumn<QByteArray>("read_as");
        QTest::addColumn<int>("replaced");
        QTest::addRow("high alone") << QByteArray("a\\ud800b") << QByteArray("a\uFFFDb") << 1;
        QTest::addRow("low alone") << QByteArray("\\uDC00") << QByteArray("\uFFFD") << 1;
        QTest::addRow("high at the end") << QByteArray("x\\uD83D") << QByteArray("x\uFFFD") << 1;
        QTest::addRow("high before a plain escape") << QByteArray("\\ud800\\u0041") << QByteArray("\uFFFDA") << 1;
        // The first high half stands alone, while the second still joins the low half after it,
        // giving one replacement and one emoji.
        QTest::addRow("two highs then a pair")
            << QByteArray("\\ud800\\ud83d\\udcc4") << QByteArray("\uFFFD\U0001F4C4") << 1;
        QTest::addRow("low then high") << QByteArray("\\udcc4\\ud83d") << QByteArray("\uFFFD\uFFFD") << 2;
        QTest::addRow("whole pair") << QByteArray("\\ud83d\\udcc4") << QByteArray("\U0001F4C4") << 0;
    }

    void lone_surrogate_escape_reads_as_replacement_character()
    {
        QFETCH(QByteArray, escapes);
        QFETCH(QByteArray, read_as);
        // This local hides the helper function of the same name for the rest of the test.
        QFETCH(int, replaced);
        // The string is placed in an unknown member and in a name, so both kinds of text are
        // covered.
        const std::string original = "{\"profiles\": [{\"id\": \"a\", \"name\": \"kept\", \"other\": \"" +
                                     escapes.toStdString() + "\"}, {\"id\": \"b\", \"name\": \"" +
                                     escapes.toStdString() + "\"}]}";
        write_bytes(path_, original);
        ProfileStore store(path_);
        const StoreLoad loaded = store.load();
        QCOMPARE(loaded.profiles.size(), std::size_t(2));
        QCOMPARE(loaded.profiles[0]["other"].get<std::string>(), read_as.toStdString());
        QCOMPARE(profile_name(loaded.profiles[1]), std::string_view(read_as.toStdString()));
        // A whole pair is ordinary text, so there is no note and nothing to keep aside.
        if (replaced == 0) {
            QVERIFY(loaded.notes.empty());
            return;
        }
        QCOMPARE(loaded.notes.size(), std::size_t(1));
        QVERIFY(loaded.notes[0].find(std::to_string(2 * replaced) + " \\u escapes") != std::string::npos);
        QVERIFY(loaded.notes[0].find("U+FFFD") != std::string::npos);
        QVERIFY(loaded.notes[0].find(path_ + ".corrupt-") != std::string::npos);

        QVERIFY(store.save(loaded.profiles).has_value());
        QVERIFY(store.kept_aside_path().has_value());
        QCOMPARE(read_bytes(*store.kept_aside_path()), original);
        QVERIFY(store.save(loaded.profiles).has_value());
        QCOMPARE(folder_entries(*dir_).size(), std::size_t(2));
    }

    // A store that is a link into a dotfiles folder stays one: the target is replaced in its own
    // folder, atomically, and nothing is left beside the link.
    void linked_store_is_written_through_the_link_data()
    {
        QTest::addColumn<bool>("relative");
        QTest::addColumn<bool>("chained");
        QTest::addColumn<bool>("target_exists");
        QTest::addRow("absolute link") << false << false << true;
        QTest::addRow("relative link") << true << false << true;
        QTest::addRow("link to a link") << true << true << true;
        QTest::addRow("link to a file not yet there") << false << false << false;
    }

    void linked_store_is_written_through_the_link()
    {
        QFETCH(bool, relative);
        QFETCH(bool, chained);
        QFETCH(bool, target_exists);
        namespace fs = std::filesystem;
        const fs::path root = dir_->path().toStdString();
        fs::create_directories(root / "dotfiles");
        fs::create_directories(root / "store");
        const fs::path target = root / "dotfiles" / "data.json";
        if (target_exists) {
            write_bytes(target, ONE_GOOD_RECORD);
            // A mode other than the final one, so the check at the end shows that the save set it.
            QCOMPARE(::chmod(target.c_str(), 0640), 0);
        }
        // A relative link is resolved from the folder that holds it, here "store", hence the step
        // up before "dotfiles".
        fs::path link_to = relative ? fs::path("../dotfiles/data.json") : target;
        if (chained) {
            fs::create_symlink(link_to, root / "store" / "middle.json");
            // From here on link_to describes the outer link, which is the one compared after the
            // save. The middle link holds the path to the real file.
            link_to = "middle.json";
        }
        const fs::path link = root / "store" / "data.json";
        fs::create_symlink(link_to, link);

        ProfileStore store(link.string());
        const StoreLoad loaded = store.load();
        // A link whose target does not exist yet loads like a missing store, and the save below
        // then creates the target.
        QCOMPARE(loaded.profiles.size(), std::size_t(target_exists ? 1 : 0));
        ProfileList profiles = loaded.profiles;
        profiles.push_back(make_profile("added", "1.1.1.1 a.test"));
        QVERIFY(store.save(profiles).has_value());

        QVERIFY(fs::is_symlink(link));
        // The link text itself must be unchanged, not merely lead to the same file.
        QCOMPARE(fs::read_symlink(link), link_to);
        QCOMPARE(read_bytes(target.string()), dump_store(profiles));
        QCOMPARE(ProfileStore(link.string()).load().profiles.size(), profiles.size());
        if (target_exists) {
            struct stat info {};
            QCOMPARE(::stat(target.c_str(), &info), 0);
            QCOMPARE(info.st_mode & 07777, mode_t(0600));
        }
        std::vector<std::string> beside_link;
        for (const auto& entry : fs::directory_iterator(root / "store"))
            beside_link.push_back(entry.path().filename().string());
        std::sort(beside_link.begin(), beside_link.end());
        const std::vector<std::string> expected_beside_link =
            chained ? std::vector<std::string>{"data.json", "middle.json"} : std::vector<std::string>{"data.json"};
        // With a chain, the middle link must survive too, and no temporary file may remain in the
        // links' folder.
        QCOMPARE(beside_link, expected_beside_link);
        std::vector<std::string> beside_target;
        for (const auto& entry : fs::directory_iterator(root / "dotfiles"))
            beside_target.push_back(entry.path().filename().string());
        QCOMPARE(beside_target, std::vector<std::string>{"data.json"});
    }

    // Two links that point at each other have no final target. The save has to stop with the
    // system's error for too many links, 40 on Linux, and must not replace either link with a
    // file.
    void link_loop_fails_without_writing()
    {
        namespace fs = std::filesystem;
        const fs::path a = dir_->filePath("data.json").toStdString();
        const fs::path b = dir_->filePath("other.json").toStdString();
        fs::create_symlink(b, a);
        fs::create_symlink(a, b);
        const Status saved = ProfileStore(a.string()).save({});
        QVERIFY(!saved.has_value());
        QVERIFY(corvane::error_text(saved).find("[Errno 40]") != std::string::npos);
        // This check looks at the link itself without following it, so it works on a loop.
        QVERIFY(fs::is_symlink(a));
        QVERIFY(fs::is_symlink(b));
    }

    void new_profiles_have_four_members_and_a_version_4_id()
    {
        const Profile p = make_profile("Dev", "# New Hosts Profile\n");
        // Compares the whole dump, which fixes the order of the members as well as their number. A
        // new profile starts switched off.
        QCOMPARE(p.dump(), "{\"id\":\"" + std::string(profile_id(p)) +
                               "\",\"name\":\"Dev\",\"content\":\"# New Hosts Profile\\n\",\"checked\":false}");
        // The third group must begin with 4, the UUID version, and the fourth with 8, 9, a or b,
        // the standard variant.
        const QRegularExpression uuid("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
        QVERIFY(uuid.match(QString::fromStdString(new_profile_id())).hasMatch());
        QVERIFY(new_profile_id() != new_profile_id());
    }

private:
    // Owns the folder of the current test; destroying it removes the folder and what the test left
    // there.
    std::unique_ptr<QTemporaryDir> dir_;
    std::string path_;
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(StoreTest)
#include "core_store_test.moc"
