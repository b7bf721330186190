// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/editor_tools.h"

#include "core/hosts/profile_host_lookup.h"
#include "ui/app.h"
#include "ui/find_bar.h"
#include "ui/go_to_line.h"
#include "ui/host_lookup_panel.h"
#include "ui/hosts_editor.h"
#include "ui/text_lines.h"

#include <QAction>
#include <QMenu>
#include <QTextBlock>

namespace corvane::ui {

// Connects the editor to its find bar, host lookup panel and go to line prompt through window-wide
// shortcut actions and a context menu. The bar and the panel are created in the initializer list
// because the constructor's body connects actions and signals to them. A line chosen in the panel
// arrives at jump_to, which switches to the item it belongs to before moving the cursor. A right
// click builds the editor's menu and, over a host name, adds an entry that opens the panel for
// that name.
EditorTools::EditorTools(App& app, HostsEditor& editor, QWidget& pane)
    : QObject(&app),
      app_(app),
      editor_(editor),
      find_bar_(new FindBar(editor, &pane)),
      lookup_panel_(new HostLookupPanel(
          [&app](const std::string& hostname) {
              // The text as it would be written now: pending edits first go into the app state, as
              // a switch of items or a save does.
              app.save_current_to_memory();
              return lookup_host_in_profiles(app.state().base_system_hosts, app.state().profiles, hostname);
          },
          &pane))
{
    find_ = add("action_find", QStringLiteral("Find"), shortcuts::find());
    connect(find_, &QAction::triggered, find_bar_, &FindBar::open_find);
    replace_ = add("action_replace", QStringLiteral("Replace"), shortcuts::replace());
    connect(replace_, &QAction::triggered, find_bar_, &FindBar::open_replace);
    find_next_ = add("action_find_next", QStringLiteral("Find Next"), shortcuts::find_next());
    connect(find_next_, &QAction::triggered, find_bar_, &FindBar::find_next);
    find_previous_ = add("action_find_previous", QStringLiteral("Find Previous"), shortcuts::find_previous());
    connect(find_previous_, &QAction::triggered, find_bar_, &FindBar::find_previous);
    go_to_line_ = add("action_go_to_line", QStringLiteral("Go to Line"), shortcuts::go_to_line());
    // Qualified with ui::, since the member go_to_line() would otherwise hide the free function.
    connect(go_to_line_, &QAction::triggered, this, [this] { ui::go_to_line(app_.dialogs(), editor_); });
    look_up_host_ = add("action_look_up_host", QStringLiteral("Which Line Answers"), shortcuts::look_up_host());
    connect(look_up_host_, &QAction::triggered, this, [this] { lookup_panel_->open(); });

    connect(lookup_panel_, &HostLookupPanel::jump_requested, this, &EditorTools::jump_to);

    // With this policy Qt emits customContextMenuRequested instead of opening the editor's
    // standard menu.
    editor_.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&editor_, &QWidget::customContextMenuRequested, this, &EditorTools::show_context_menu);
}

QAction* EditorTools::add(const char* name, const QString& text, const QKeySequence& keys)
{
    auto* action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only once its action belongs to a widget in the window; the root does not
    // take ownership, which stays with this object.
    app_.root().addAction(action);
    return action;
}

void EditorTools::jump_to(const std::optional<std::string>& profile_id, std::size_t line)
{
    // A profile deleted since the lookup has no line to go to.
    if (profile_id && app_.state().find_profile(*profile_id) == nullptr)
        return;
    // No profile_id means Local Hosts, which is on show when the state has no current profile.
    const bool shown = profile_id ? app_.is_current(*profile_id) : !app_.state().current_profile_id.has_value();
    if (!shown)
        app_.select_profile(profile_id);
    // Must follow the switch, because the line number refers to the text of the item just
    // selected.
    move_to_line(editor_, line);
}

QMenu* EditorTools::context_menu_at(const QPoint& position)
{
    QMenu* menu = editor_.create_context_menu(position);
    const QTextCursor at = editor_.cursorForPosition(position);
    const TextLine line = line_at(*editor_.document(), at.position());
    // Turns the document position into a column: position 130 in a line starting at 120 is column
    // 10.
    const QString name = host_name_at(line.text, at.position() - line.start);
    if (!name.isEmpty()) {
        // Taken before anything is inserted, so the entry and then the separator both land above
        // it. In an empty menu it is null, and both are appended.
        QAction* first = menu->actions().value(0);
        auto* entry = new QAction(QStringLiteral("Which line answers for %1?").arg(name), menu);
        entry->setObjectName(QStringLiteral("action_which_line_answers"));
        // The name is captured by value, as the action fires after this function has returned.
        connect(entry, &QAction::triggered, this, [this, name] { lookup_panel_->open(name); });
        menu->insertAction(first, entry);
        menu->insertSeparator(first);
    }
    return menu;
}

void EditorTools::show_context_menu(const QPoint& position)
{
    QMenu* menu = context_menu_at(position);
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(editor_.viewport()->mapToGlobal(position));
}

}  // namespace corvane::ui
