// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDBusConnection>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace corvane::tray::test {

// A desktop of its own for the test: a virtual display and a private session bus, started before the
// QApplication so that Qt's tray takes them. Their folders are made under `folder`; both end with this.
class PrivateDesktop {
public:
    explicit PrivateDesktop(const std::string& folder);
    ~PrivateDesktop();
    PrivateDesktop(const PrivateDesktop&) = delete;
    PrivateDesktop& operator=(const PrivateDesktop&) = delete;

    // Why the desktop could not be started; empty when it runs.
    const std::string& problem() const { return problem_; }
    const std::string& bus_address() const { return bus_address_; }

private:
    std::vector<pid_t> children_;
    std::string bus_address_;
    std::string problem_;
};

struct Note {
    QString summary;
    QString body;
};

// What a desktop's tray host and notification service do, as far as Qt's tray needs them: a
// StatusNotifierWatcher that takes the items that register, and an org.freedesktop.Notifications that
// keeps the notes it is sent. They answer on their own connection in a thread of their own, so the
// test's process can call them with blocking calls.
class StandInServices {
public:
    explicit StandInServices(const std::string& bus_address);
    ~StandInServices();

    bool running() const { return running_; }
    QStringList items() const;
    std::vector<Note> notes() const;

    class Watcher;
    class Notifications;

private:
    QThread thread_;
    QObject anchor_;  // the thread's own object, which outlives the services
    std::unique_ptr<Watcher> watcher_;
    std::unique_ptr<Notifications> notifications_;
    bool running_ = false;
};

// One menu item as read over com.canonical.dbusmenu.
struct MenuItem {
    int id = 0;
    QVariantMap properties;
    std::vector<MenuItem> children;

    QString label() const { return properties.value(QStringLiteral("label")).toString(); }
    bool radio() const { return properties.value(QStringLiteral("toggle-type")).toString() == QLatin1String("radio"); }
    bool check() const
    {
        return properties.value(QStringLiteral("toggle-type")).toString() == QLatin1String("checkmark");
    }
    bool on() const { return properties.value(QStringLiteral("toggle-state")).toInt() == 1; }
    bool enabled() const { return properties.value(QStringLiteral("enabled"), true).toBool(); }
};

// The test's side of the bus: reads the menu the registered item exports, and clicks its entries, as a
// tray host does. Calls are made without blocking the event loop, which serves the item.
class MenuClient {
public:
    explicit MenuClient(const std::string& bus_address);

    // The registered item's menu: the top level's children. Empty when it could not be read.
    std::vector<MenuItem> read(const QString& item_service);
    // Clicks the item labelled `label` (the first); false when there is none.
    bool click(const QString& item_service, const QString& label);

private:
    QString menu_path(const QString& item_service);

    QDBusConnection connection_;
};

// The entry labelled `label`, or nullptr.
const MenuItem* find_entry(const std::vector<MenuItem>& items, const QString& label);

}  // namespace corvane::tray::test
