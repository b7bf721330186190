#pragma once

#include <QPlainTextEdit>
#include <QTimer>

#include <string>

namespace corvane::ui {

// The editor's text area: no wrapping, no scroll bars, and a white insertion cursor over grey text
// (QPlainTextEdit draws its cursor in the text colour, so this one paints its own).
class HostsEditor final : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr int CURSOR_WIDTH = 2;

    explicit HostsEditor(QWidget* parent = nullptr);

    // The text exactly as shown: no-break spaces and line separators kept, no line feed added.
    QString whole_text() const;
    // The same text as UTF-8, without a second whole copy on the way.
    std::string whole_text_utf8() const;

    // Replaces the text and the undo history; the cursor ends after the text, the view shows its start.
    void load(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void repaint_cursor_area();
    void restart_blink();

    QRect painted_cursor_;
    QTimer blink_;
    bool cursor_shown_ = true;
};

}  // namespace corvane::ui
