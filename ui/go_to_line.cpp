// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/go_to_line.h"

#include "ui/dialogs.h"
#include "ui/hosts_editor.h"
#include "ui/text_lines.h"

#include <QLocale>
#include <QTextBlock>

#include <algorithm>

namespace corvane::ui {

// Moves the editor's cursor to a line, either one given by a caller or one the user types. The
// asking function parses and checks the answer, then hands a number in range to the moving one,
// which clamps again because other callers may pass any number. Both finish loading first, since
// the line count covers only text already loaded.
void move_to_line(HostsEditor& editor, std::size_t line)
{
    editor.finish_loading();
    QTextDocument* document = editor.document();
    const int number = int(std::clamp<std::size_t>(line, 1, std::size_t(line_count(*document))));
    QTextCursor cursor(document);
    cursor.setPosition(line_number(*document, number - 1).start);
    editor.setTextCursor(cursor);
    editor.centerCursor();
    editor.setFocus(Qt::OtherFocusReason);
}

void go_to_line(Dialogs& dialogs, HostsEditor& editor)
{
    editor.finish_loading();
    const int last = line_count(*editor.document());
    const QString title = QStringLiteral("Go to Line");
    const std::optional<QString> answer =
        dialogs.ask_text(title, QStringLiteral("Line number (1 to %1):").arg(last),
                         QString::number(line_at(*editor.document(), editor.textCursor().position()).number + 1));
    if (!answer)
        return;
    // Digit group separators as the window shows counts ("1,204") are taken too.
    QString digits = answer->trimmed();
    // Commas go wherever they stand, so "1,204" becomes 1204 and "1,2" is read as 12.
    digits.remove(QLatin1Char(','));
    bool ok = false;
    const qlonglong line = digits.toLongLong(&ok);
    // An empty answer fails to parse and is refused here too.
    if (!ok || line < 1 || line > last) {
        dialogs.show_warning(
            title, QStringLiteral("\"%1\" is not a line number from 1 to %2.").arg(answer->trimmed()).arg(last));
        return;
    }
    move_to_line(editor, std::size_t(line));
}

}  // namespace corvane::ui
