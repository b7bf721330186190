// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>

#include <cstddef>
#include <optional>
#include <string>

class QAction;
class QMenu;
class QPoint;
class QWidget;

namespace corvane::ui {

class App;
class FindBar;
class HostLookupPanel;
class HostsEditor;

namespace shortcuts {
inline QKeySequence find()
{
    return QKeySequence(Qt::CTRL | Qt::Key_F);
}
inline QKeySequence replace()
{
    return QKeySequence(Qt::CTRL | Qt::Key_H);
}
inline QKeySequence find_next()
{
    return QKeySequence(Qt::Key_F3);
}
inline QKeySequence find_previous()
{
    return QKeySequence(Qt::SHIFT | Qt::Key_F3);
}
inline QKeySequence go_to_line()
{
    return QKeySequence(Qt::CTRL | Qt::Key_G);
}
inline QKeySequence look_up_host()
{
    return QKeySequence(Qt::CTRL | Qt::Key_L);
}
}  // namespace shortcuts

// The editor's tools: the find and replace bar, go to line, and the host lookup with its entry in
// the editor's context menu. They reach the app state only through App's public handlers, so a jump
// to another item saves the edits of the one being left as any switch does.
class EditorTools final : public QObject {
    Q_OBJECT

public:
    // The bar and the panel are made as children of pane; the caller places them.
    EditorTools(App& app, HostsEditor& editor, QWidget& pane);

    FindBar* find_bar() const { return find_bar_; }
    HostLookupPanel* lookup_panel() const { return lookup_panel_; }

    QAction* find() const { return find_; }
    QAction* replace() const { return replace_; }
    QAction* find_next() const { return find_next_; }
    QAction* find_previous() const { return find_previous_; }
    QAction* go_to_line() const { return go_to_line_; }
    QAction* look_up_host() const { return look_up_host_; }

    // Shows the item (Local Hosts when profile_id is none) and puts the cursor on that line of it.
    void jump_to(const std::optional<std::string>& profile_id, std::size_t line);
    // The editor's own context menu for a point of its view, with the lookup entry on a host name.
    QMenu* context_menu_at(const QPoint& position);

private:
    QAction* add(const char* name, const QString& text, const QKeySequence& keys);
    void show_context_menu(const QPoint& position);

    App& app_;
    HostsEditor& editor_;
    FindBar* find_bar_;
    HostLookupPanel* lookup_panel_;
    QAction* find_;
    QAction* replace_;
    QAction* find_next_;
    QAction* find_previous_;
    QAction* go_to_line_;
    QAction* look_up_host_;
};

}  // namespace corvane::ui
