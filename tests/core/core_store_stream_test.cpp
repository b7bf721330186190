// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The store is written piece by piece into its temporary file; these tests hold it to the bytes of
// the whole-text layout and to the old file surviving a write that fails part-way.
#include "core/platform/file_io.h"
#include "core/remote/remote_profile.h"
#include "core/store/profile_store.h"
#include "core/store/store_json.h"
#include "core/text/text_sink.h"
#include "tests/core/file_size_limit.h"

#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace corvane;
using corvane::test::FileSizeLimit;

Q_DECLARE_METATYPE(corvane::ProfileList)

namespace {

std::string read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> folder_entries(const QTemporaryDir& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path().toStdString()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A block list well past one piece of the streamed write, with an escape on every line.
std::string long_text(std::size_t bytes)
{
    std::string text;
    for (int n = 0; text.size() < bytes; ++n)
        text += "0.0.0.0 ad-" + std::to_string(n) + ".tracker.example\t# \"q\" \\ 广告\n";
    return text;
}

Profile remote_profile()
{
    RemoteSource source;
    source.url = "https://lists.example/hosts?a=1&b=\"2\"";
    source.etag = "W/\"abc\"";
    source.last_result = "Refreshed: 12 lines dropped — 已更新";
    source.last_attempt = 1765000000;
    source.last_success = 1765000000;
    source.dropped_lines = 12;
    Profile p = make_remote_profile("Ads ⇣", source);
    set_profile_content(p, "0.0.0.0 ads.example\n");
    return p;
}

// The pieces a sink hands on, kept apart so their sizes can be checked.
struct Pieces {
    std::vector<std::string> taken;

    TextSink::Drain drain()
    {
        return [this](std::string_view piece) {
            taken.emplace_back(piece);
            return 0;
        };
    }
    std::string joined() const
    {
        std::string all;
        for (const std::string& piece : taken)
            all += piece;
        return all;
    }
};

}  // namespace

class StoreStreamTest final : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        path_ = dir_->filePath("data.json").toStdString();
    }

    void streamed_save_gives_the_bytes_of_the_whole_text_data()
    {
        QTest::addColumn<ProfileList>("profiles");
        Profile escaped = make_profile("\"引号\" \\ tab\there", "a\"b\\c\r\n\x01\x1f\x7f\b\f / \u2028 end");
        escaped["checked"] = true;
        QTest::addRow("no profiles") << ProfileList{};
        QTest::addRow("non-ASCII names and texts")
            << ProfileList{make_profile("开发 环境 🚀", "127.0.0.1 本地.测试 # café\n"), make_profile("Ünïcödé", "")};
        QTest::addRow("characters that need escaping") << ProfileList{escaped};
        QTest::addRow("remote profile") << ProfileList{make_profile("Local", "1.1.1.1 a.test"), remote_profile()};
        Profile large = make_profile("Block list", long_text(3 * STORE_WRITE_PIECE + 12345));
        large["checked"] = true;
        QTest::addRow("text larger than a piece") << ProfileList{make_profile("first", "x"), large, remote_profile()};
    }

    void streamed_save_gives_the_bytes_of_the_whole_text()
    {
        QFETCH(ProfileList, profiles);
        const std::string whole = dump_store(profiles);

        ProfileStore store(path_);
        QVERIFY(store.save(profiles).has_value());
        QCOMPARE(read_bytes(path_), whole);
        QCOMPARE(folder_entries(*dir_), std::vector<std::string>{"data.json"});
        QCOMPARE(dump_store(store.load().profiles), whole);

        // Every piece size cuts the text somewhere else: inside escapes, names and multi-byte characters.
        for (const std::size_t piece_size : {std::size_t(1), std::size_t(3), std::size_t(64), std::size_t(4099)}) {
            Pieces pieces;
            TextSink out(piece_size, pieces.drain());
            write_store(out, profiles);
            QCOMPARE(out.flush(), 0);
            QCOMPARE(pieces.joined(), whole);
        }
    }

    void pieces_stay_within_the_buffer_except_long_runs()
    {
        // A run longer than the buffer goes out as it is; everything else comes in pieces of at most the
        // buffer's size, so the writer never holds more than that of its own.
        const std::string run(1000, 'x');
        std::string expected = "head" + run;
        Pieces pieces;
        TextSink out(100, pieces.drain());
        out.append(std::string_view("head"));
        out.append(run);
        for (int i = 0; i < 300; ++i) {
            const char c = i % 2 == 0 ? 'a' : 'b';
            out.append(c);
            expected += c;
        }
        out.append(250, ' ');
        expected.append(250, ' ');
        QCOMPARE(out.flush(), 0);
        QCOMPARE(pieces.joined(), expected);
        for (const std::string& piece : pieces.taken)
            QVERIFY(piece.size() <= 100 || piece == run);
    }

    void drain_failure_stops_the_writer_and_is_kept()
    {
        int calls = 0;
        TextSink out(8, [&calls](std::string_view) { return ++calls == 2 ? ENOSPC : 0; });
        for (int i = 0; i < 100; ++i)
            out.append(std::string_view("0123456"));
        QCOMPARE(out.error(), ENOSPC);
        QCOMPARE(out.flush(), ENOSPC);
        QCOMPARE(calls, 2);
    }

    void write_failing_part_way_leaves_the_old_store_data()
    {
        QTest::addColumn<bool>("through_link");
        QTest::addRow("store file") << false;
        QTest::addRow("store behind a link") << true;
    }

    void write_failing_part_way_leaves_the_old_store()
    {
        QFETCH(bool, through_link);
        std::string target = path_;
        if (through_link) {
            target = dir_->filePath("real.json").toStdString();
            std::filesystem::create_symlink("real.json", path_);
        }
        const ProfileList old_profiles{make_profile("Old", "1.1.1.1 old.test\n")};
        QVERIFY(ProfileStore(path_).save(old_profiles).has_value());
        const std::string old_bytes = read_bytes(target);
        QCOMPARE(::chmod(target.c_str(), 0640), 0);

        // Several pieces go out before the limit stops the write.
        const ProfileList new_profiles{make_profile("New", long_text(4 * STORE_WRITE_PIECE))};
        Status saved = Status{};
        {
            FileSizeLimit limit(2 * STORE_WRITE_PIECE + 100);
            QVERIFY(limit.ok());
            saved = ProfileStore(path_).save(new_profiles);
        }
        QVERIFY(!saved.has_value());
        QCOMPARE(corvane::error_text(saved), std::string("[Errno 27] File too large"));
        QCOMPARE(read_bytes(target), old_bytes);
        struct stat info {};
        QCOMPARE(::stat(target.c_str(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0640));
        const std::vector<std::string> expected_entries =
            through_link ? std::vector<std::string>{"data.json", "real.json"} : std::vector<std::string>{"data.json"};
        QCOMPARE(folder_entries(*dir_), expected_entries);
        QVERIFY(!through_link || std::filesystem::is_symlink(path_));

        // Nothing of the failure lingers: the next save goes through.
        QVERIFY(ProfileStore(path_).save(new_profiles).has_value());
        QCOMPARE(read_bytes(target), dump_store(new_profiles));
    }

    void rename_failing_leaves_the_old_store()
    {
        // A folder where the store's link points cannot be replaced by a file: the content is written
        // in full, then the rename fails, and the temporary file goes.
        namespace fs = std::filesystem;
        const fs::path folder = fs::path(dir_->path().toStdString()) / "folder";
        fs::create_directories(folder);
        fs::create_symlink("folder", path_);
        const Status saved = ProfileStore(path_).save({make_profile("New", long_text(2 * STORE_WRITE_PIECE))});
        QVERIFY(!saved.has_value());
        QCOMPARE(corvane::error_text(saved), std::string("[Errno 21] Is a directory"));
        QVERIFY(fs::is_directory(folder));
        QVERIFY(fs::is_empty(folder));
        const std::vector<std::string> expected_entries{"data.json", "folder"};
        QCOMPARE(folder_entries(*dir_), expected_entries);
    }

    void content_that_throws_leaves_the_old_file()
    {
        const std::string old_bytes = "old";
        QVERIFY(replace_file(path_, old_bytes).has_value());
        bool thrown = false;
        try {
            (void)replace_file(path_, [](int fd) -> int {
                (void)write_all(fd, "partial");
                throw std::bad_alloc();
            });
        } catch (const std::bad_alloc&) {
            thrown = true;
        }
        QVERIFY(thrown);
        QCOMPARE(read_bytes(path_), old_bytes);
        QCOMPARE(folder_entries(*dir_), std::vector<std::string>{"data.json"});
    }

    // A text read from the store takes about its own size: one grown by doubling could hold nearly
    // twice that for as long as the window is open.
    void read_texts_hold_no_spare_room_data()
    {
        QTest::addColumn<std::string>("content");
        QTest::addRow("block list") << long_text(1 << 20);
        std::string short_lines;
        for (int i = 0; i < 50000; ++i)
            short_lines += "0.0.0.0 a.b\n";
        QTest::addRow("short lines") << short_lines;
        std::string escaped;
        for (int i = 0; i < 50000; ++i)
            escaped += "é广\n";
        QTest::addRow("every character escaped") << escaped;
    }

    void read_texts_hold_no_spare_room()
    {
        QFETCH(std::string, content);
        // Written the way a tool that escapes every non-ASCII character writes it.
        const ProfileList profiles{make_profile("Big", content)};
        const nlohmann::ordered_json plain_store{{"profiles", profiles}};
        for (const bool ascii_only : {false, true}) {
            const std::string text = ascii_only ? plain_store.dump(-1, ' ', true) : dump_store(profiles);
            const JsonRead read = read_store_json(text);
            QVERIFY2(read.error.empty(), read.error.c_str());
            const std::string& got = read.value["profiles"][0]["content"].get_ref<const std::string&>();
            QCOMPARE(got, content);
            QVERIFY2(got.capacity() <= got.size() + got.size() / 16 + 64,
                     (std::to_string(got.capacity()) + " for " + std::to_string(got.size())).c_str());
        }
    }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::string path_;
};

QTEST_GUILESS_MAIN(StoreStreamTest)
#include "core_store_stream_test.moc"
