// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tray/tray_icon.h"

#include "tray/tray_menu.h"

#include <QPixmap>

#include <algorithm>

namespace corvane::tray {

namespace {

QIcon app_icon()
{
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64})
        icon.addFile(QStringLiteral(":/tray/%1x%1.png").arg(size), QSize(size, size));
    return icon;
}

// The same icon greyed: no profile is on, /etc/hosts holds only its own lines.
QIcon greyed(const QIcon& icon)
{
    QIcon grey;
    for (const QSize& size : icon.availableSizes())
        grey.addPixmap(icon.pixmap(size, QIcon::Disabled), QIcon::Normal);
    return grey;
}

}  // namespace

Tray::Tray(TrayProfiles& profiles, QObject* parent)
    : QObject(parent), profiles_(profiles), on_icon_(app_icon()), off_icon_(greyed(on_icon_))
{
    menu_.setObjectName(QStringLiteral("tray_menu"));
    icon_.setContextMenu(&menu_);
    icon_.setToolTip(QStringLiteral("Corvane"));
    // Queued: an entry's own action may be what changed the profiles, and filling the menu again
    // deletes it.
    connect(&profiles_, &TrayProfiles::changed, this, &Tray::refresh, Qt::QueuedConnection);
    // A chosen entry has toggled its own check mark; the profiles say whether that happened (the user
    // may have declined the question), so the menu is filled again from them in any case.
    refresh();
}

void Tray::refresh()
{
    std::vector<TrayEntry> entries = profiles_.entries();
    std::vector<TrayOption> options = profiles_.options();
    if (filled_ && entries == shown_ && options == shown_options_)
        return;
    fill_tray_menu(menu_, entries, options, profiles_);
    // A chosen item has toggled its own check mark; the profiles say whether the switch happened (the
    // user may have declined the question), so the menu is filled from them again in any case.
    for (QAction* action : menu_.actions())
        connect(action, &QAction::triggered, this, &Tray::refill, Qt::QueuedConnection);
    shown_ = std::move(entries);
    shown_options_ = std::move(options);
    filled_ = true;
    any_on_ = std::any_of(shown_.begin(), shown_.end(), [](const TrayEntry& entry) { return entry.on; });
    icon_.setIcon(any_on_ ? on_icon_ : off_icon_);
    icon_.setToolTip(any_on_ ? QStringLiteral("Corvane: profiles on") : QStringLiteral("Corvane: no profile on"));
}

void Tray::refill()
{
    filled_ = false;
    refresh();
}

void Tray::notify(const QString& title, const QString& text)
{
    icon_.showMessage(title, text, on_icon_);
}

}  // namespace corvane::tray
