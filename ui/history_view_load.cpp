// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/history_view_load.h"

#include "commands/history_diff_text.h"
#include "commands/qt_text.h"

#include <QStringDecoder>

#include <new>

namespace corvane::ui {

namespace {

// Lines in one block of the text's document: its cost goes with its blocks far more than with its
// characters.
constexpr int LINES_PER_BLOCK = 32;

// Whether the text holds a character Qt's document takes as a break of its own (U+2028, U+2029, and
// the frame marks U+FDD0 and U+FDD1): then each line must stay a block, or the view would show breaks
// that are not there.
bool holds_qt_separator(const QString& text)
{
    for (const QChar separator : {QChar(0x2028), QChar(0x2029), QChar(0xFDD0), QChar(0xFDD1)}) {
        if (text.contains(separator))
            return true;
    }
    return false;
}

// Every line break but each LINES_PER_BLOCK-th becomes U+2028. A break is CR LF, LF or a lone CR, as
// the document itself takes them.
void join_lines(QString& text)
{
    QChar* chars = text.data();
    const qsizetype size = text.size();
    qsizetype kept = 0;
    int lines = 0;
    for (qsizetype at = 0; at < size; ++at) {
        const QChar c = chars[at];
        if (c != u'\n' && c != u'\r') {
            chars[kept++] = c;
            continue;
        }
        const qsizetype break_end = (c == u'\r' && at + 1 < size && chars[at + 1] == u'\n') ? at + 2 : at + 1;
        if (++lines % LINES_PER_BLOCK == 0) {
            for (qsizetype k = at; k < break_end; ++k)
                chars[kept++] = chars[k];
        } else {
            chars[kept++] = QChar(QChar::LineSeparator);
        }
        at = break_end - 1;
    }
    text.truncate(kept);
}

}  // namespace

LoadedDiff load_diff(const VersionRequest& request, VersionWorkspace& work) noexcept
{
    LoadedDiff loaded;
    // The kept text and the diff may be large: a failure of any kind is told, never let through.
    try {
        const history::HistoryStore store(request.history_folder);
        if (Status read = store.read_text(request.entry.number, work.version); !read) {
            loaded.failure = to_qstring(read.error());
            return loaded;
        }
        history::compare_hosts_texts(work.version, work.current, work.comparison, work.differ);
        loaded.own_counts = diff_counts(work.comparison.own_lines);
        loaded.block_counts = diff_counts(work.comparison.managed_block);
        loaded.diff = diff_text(work.comparison);
    } catch (const std::bad_alloc&) {
        loaded = LoadedDiff{};
        loaded.failure = QStringLiteral("not enough memory to show it");
    } catch (const std::exception& error) {
        loaded = LoadedDiff{};
        loaded.failure = QString::fromLocal8Bit(error.what());
    }
    if (!loaded.failure.isEmpty())
        work.version.clear();
    return loaded;
}

void lay_out_text(VersionWorkspace& work) noexcept
{
    try {
        // Into the memory of the text before: UTF-16 never takes more units than UTF-8 takes bytes.
        QString& text = work.text;
        text.resize(qsizetype(work.version.size()));
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QChar* end =
            decoder.appendToBuffer(text.data(), QByteArrayView(work.version.data(), qsizetype(work.version.size())));
        text.truncate(end - text.constData());
        work.lines_joined = !holds_qt_separator(text);
        if (work.lines_joined)
            join_lines(text);
    } catch (const std::bad_alloc&) {
        work.text = QString();
        work.lines_joined = false;
    }
}

}  // namespace corvane::ui
