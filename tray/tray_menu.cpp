// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tray/tray_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include <algorithm>
#include <map>

namespace corvane::tray {

namespace {

QAction* add_entry(QMenu& menu, const std::vector<TrayEntry>& entries, std::size_t index, TrayProfiles& profiles)
{
    QAction* action = menu.addAction(entry_text(entries[index]));
    action->setObjectName(QStringLiteral("tray_profile_%1").arg(index));
    action->setCheckable(true);
    action->setChecked(entries[index].on);
    // The menu shows the state the store holds: a declined question or a failed write leaves the entry
    // as it was, once the list is filled again.
    QObject::connect(action, &QAction::triggered, &profiles,
                     [&profiles, index](bool checked) { profiles.switch_profile(index, checked); });
    return action;
}

}  // namespace

QString entry_text(const TrayEntry& entry)
{
    return entry.remote ? entry.name + QStringLiteral(" ⇣") : entry.name;
}

void fill_tray_menu(QMenu& menu, const std::vector<TrayEntry>& entries, const std::vector<TrayOption>& options,
                    TrayProfiles& profiles)
{
    menu.clear();
    for (QActionGroup* group : menu.findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly))
        delete group;

    std::map<QString, std::vector<std::size_t>> groups;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (entries[index].group.isEmpty())
            add_entry(menu, entries, index, profiles);
        else
            groups[entries[index].group].push_back(index);
    }
    for (const auto& [name, members] : groups) {
        menu.addSeparator();
        // A heading the menu protocols show on every desktop (a section title is dropped by some).
        QAction* heading = menu.addAction(name);
        heading->setEnabled(false);
        auto* radio = new QActionGroup(&menu);
        // One of a group on at most: choosing the one that is on switches the group off.
        radio->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        for (const std::size_t index : members)
            radio->addAction(add_entry(menu, entries, index, profiles));
    }

    menu.addSeparator();
    QAction* all_off = menu.addAction(QStringLiteral("All profiles off"));
    all_off->setObjectName(QStringLiteral("tray_all_off"));
    all_off->setEnabled(std::any_of(entries.begin(), entries.end(), [](const TrayEntry& entry) { return entry.on; }));
    QObject::connect(all_off, &QAction::triggered, &profiles, &TrayProfiles::switch_all_off);
    menu.addSeparator();
    for (std::size_t index = 0; index < options.size(); ++index) {
        QAction* option = menu.addAction(options[index].text);
        option->setObjectName(QStringLiteral("tray_option_%1").arg(index));
        option->setCheckable(true);
        option->setChecked(options[index].on);
        QObject::connect(option, &QAction::triggered, &profiles,
                         [&profiles, index](bool checked) { profiles.set_option(index, checked); });
    }
    menu.addSeparator();
    QAction* open = menu.addAction(QStringLiteral("Open Corvane"));
    open->setObjectName(QStringLiteral("tray_open"));
    QObject::connect(open, &QAction::triggered, &profiles, &TrayProfiles::open_window);
    QAction* quit = menu.addAction(QStringLiteral("Quit"));
    quit->setObjectName(QStringLiteral("tray_quit"));
    QObject::connect(quit, &QAction::triggered, &profiles, &TrayProfiles::quit);
}

}  // namespace corvane::tray
