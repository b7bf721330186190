// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace corvane::ui {

class DocumentSearch;

// Marks the matches of a search that lie in the editor's visible lines, over the text. It sits on
// top of the editor's view rather than in the document's formats, so the text's own formatting and
// the editor's extra selections stay with their owners, and only the lines on screen cost anything.
class MatchOverlay final : public QWidget {
    Q_OBJECT

public:
    MatchOverlay(QPlainTextEdit& editor, DocumentSearch& search);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit& editor_;
    // Kept apart from editor_.viewport(): the filter also sees the viewport's destruction, when the
    // editor around it is no longer a scroll area.
    QWidget* viewport_;
    DocumentSearch& search_;
};

}  // namespace corvane::ui
