// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QString>

#include <cstddef>
#include <vector>

namespace corvane::tray {

// A profile as the tray's menu lists it.
struct TrayEntry {
    QString name;
    QString group;  // empty: no group
    bool on = false;
    bool remote = false;

    bool operator==(const TrayEntry&) const = default;
};

// A preference the menu offers as a check item.
struct TrayOption {
    QString text;
    bool on = false;

    bool operator==(const TrayOption&) const = default;
};

// What the tray needs of the program it sits in: the profiles to list, and the user's actions, each
// run by the same code as the window's. Implemented by the window's side; the tray knows nothing else.
class TrayProfiles : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // In the store's order; an entry's place is the index the actions take.
    virtual std::vector<TrayEntry> entries() const = 0;
    virtual void switch_profile(std::size_t index, bool on) = 0;
    virtual std::vector<TrayOption> options() const = 0;
    virtual void set_option(std::size_t index, bool on) = 0;
    virtual void switch_all_off() = 0;
    virtual void open_window() = 0;
    virtual void quit() = 0;

signals:
    // The list, a profile's state or an option changed, here or in another program.
    void changed();
};

}  // namespace corvane::tray
