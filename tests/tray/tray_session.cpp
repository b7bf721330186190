// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/tray/tray_session.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDateTime>
#include <QMutexLocker>
#include <QtTest>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace corvane::tray::test {

namespace {

// Starts argv with its standard output on a pipe, and reads the first line it writes there.
pid_t start_with_first_line(const std::vector<std::string>& args, std::string& line)
{
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipe_fds[1], 1);
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        // The pointers refer to the strings in args, which stay alive in the child until execvp
        // replaces it. The list must end with a null pointer.
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipe_fds[1]);
    char c = 0;
    // Blocks until a line end or the end of the pipe. The parent has closed its own write end, so
    // a program that cannot be started exits with 127, the read returns 0 and line stays empty;
    // callers take an empty line as failure.
    while (::read(pipe_fds[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(pipe_fds[0]);
    // Returned even when no line came, so that the caller can still end and reap the child.
    return pid;
}

}  // namespace

// Starts the X server, then the bus, and changes the environment only once both have answered. On
// failure problem_ is set and whatever was started stays in children_ for the destructor. Qt reads
// these variables when the application object is made, so this object has to come first.
PrivateDesktop::PrivateDesktop(const std::string& folder)
{
    std::string display;
    // Xvfb picks a free display itself and writes its number to descriptor 1, the pipe: "99"
    // becomes DISPLAY ":99".
    const pid_t x =
        start_with_first_line({"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x800x24"}, display);
    if (x > 0)
        children_.push_back(x);
    if (display.empty()) {
        problem_ = "Xvfb did not start (package xvfb)";
        return;
    }
    // Without forking, the pid kept here is the daemon's own, which the destructor needs. The
    // address it prints is the one clients connect to.
    const pid_t bus = start_with_first_line({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
                                             "--address=unix:path=" + folder + "/bus"},
                                            bus_address_);
    if (bus > 0)
        children_.push_back(bus);
    if (bus_address_.empty()) {
        problem_ = "dbus-daemon did not start (package dbus)";
        return;
    }
    ::setenv("DISPLAY", (":" + display).c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_address_.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("XDG_CURRENT_DESKTOP");
    ::unsetenv("QT_QPA_PLATFORMTHEME");
}

PrivateDesktop::~PrivateDesktop()
{
    // Waiting after each signal reaps the child, so no process outlives this object.
    for (const pid_t pid : children_) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
}

// Stands in for the desktop's tray watcher. Its slots run in the serving thread while the test
// reads items() from another, so the list is touched only under the mutex.
class StandInServices::Watcher final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ host_registered)
    Q_PROPERTY(int ProtocolVersion READ protocol_version)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    // Claims a host without one having registered, so tray items find a desktop that seems ready
    // to show them.
    bool host_registered() const { return true; }
    int protocol_version() const { return 0; }
    QStringList items() const
    {
        QMutexLocker lock(&mutex_);
        return items_;
    }

public slots:
    // Qt fills in the message parameter itself; it is not part of the D-Bus signature. A call from
    // ":1.7" with a path stores ":1.7", one with a name stores that name. Repeated registrations
    // are listed again.
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message)
    {
        // An item may give its path instead of its name: the sender is the item then.
        const QString name = service.startsWith(QLatin1Char('/')) ? message.service() : service;
        QMutexLocker lock(&mutex_);
        items_ << name;
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    mutable QMutex mutex_;
    QStringList items_;
};

// Records notifications instead of showing them, with the same locking between threads as the
// watcher.
class StandInServices::Notifications final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    std::vector<Note> notes() const
    {
        QMutexLocker lock(&mutex_);
        return notes_;
    }

public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body, const QStringList&,
                const QVariantMap&, int)
    {
        QMutexLocker lock(&mutex_);
        notes_.push_back({summary, body});
        // The new count serves as the id: 1 for the first note, 2 for the second. The id of a note
        // to replace is ignored, so a replacement is added as another note.
        return uint(notes_.size());
    }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
    void CloseNotification(uint) {}

private:
    mutable QMutex mutex_;
    std::vector<Note> notes_;
};

StandInServices::StandInServices(const std::string& bus_address)
    : watcher_(std::make_unique<Watcher>()), notifications_(std::make_unique<Notifications>())
{
    // The thread must be running before the blocking call below, which waits for its event loop.
    thread_.start();
    // The anchor stays in the thread so that the destructor has an object to run code through
    // while it destroys the other two.
    anchor_.moveToThread(&thread_);
    watcher_->moveToThread(&thread_);
    notifications_->moveToThread(&thread_);
    // The connection is made in the thread that serves it.
    QMetaObject::invokeMethod(
        watcher_.get(),
        [this, address = QString::fromStdString(bus_address)] {
            QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("stand-ins"));
            constexpr auto exported = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties |
                                      QDBusConnection::ExportAllSignals;
            // Stops at the first step that fails, leaving running_ false. Each object is
            // registered before its service name, so a client that sees the name also finds the
            // object. The blocking call means running_ is settled when the constructor returns.
            running_ =
                bus.isConnected() &&
                bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), watcher_.get(), exported) &&
                bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")) &&
                bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), notifications_.get(), exported) &&
                bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
        },
        Qt::BlockingQueuedConnection);
}

StandInServices::~StandInServices()
{
    // Gone in the thread that serves them, before it ends.
    QMetaObject::invokeMethod(
        &anchor_,
        [this] {
            // The connection goes first, so no further call is delivered to the objects destroyed
            // next.
            QDBusConnection::disconnectFromBus(QStringLiteral("stand-ins"));
            notifications_.reset();
            watcher_.reset();
        },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    // The thread has to be finished before its QThread member is destroyed.
    thread_.wait();
}

QStringList StandInServices::items() const
{
    // A direct call from the caller's thread, not through the event loop; the mutex makes that
    // possible, and a copy comes back.
    return watcher_->items();
}

std::vector<Note> StandInServices::notes() const
{
    return notifications_->notes();
}

namespace {

// Reads one menu node: id, properties, then an array of variants that each hold a node of the same
// form, hence the recursion. A leaf has an empty array. The const reference selects the reading
// overloads of QDBusArgument.
MenuItem read_item(const QDBusArgument& argument)
{
    MenuItem item;
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        item.children.push_back(read_item(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    return item;
}

// Waits for the answer while the event loop serves the tray item (in this same process).
QDBusMessage answer_of(const QDBusConnection& connection, const QDBusMessage& call)
{
    // The call gives up after 5 seconds and the wait after 6, so a timeout normally arrives as an
    // error reply. The empty message returned otherwise is not a ReplyMessage either, so callers
    // need only one check.
    QDBusPendingCall pending = connection.asyncCall(call, 5000);
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 6000))
        return {};
    return pending.reply();
}

// Depth first: an item, then its submenu, then its next sibling. With equal labels the first found
// wins. The pointer refers into items and is valid only while that vector lives unchanged.
const MenuItem* find_in(const std::vector<MenuItem>& items, const QString& label)
{
    for (const MenuItem& item : items) {
        if (item.label() == label)
            return &item;
        if (const MenuItem* found = find_in(item.children, label))
            return found;
    }
    return nullptr;
}

}  // namespace

MenuClient::MenuClient(const std::string& bus_address)
    : connection_(QDBusConnection::connectToBus(QString::fromStdString(bus_address), QStringLiteral("menu-client")))
{}

QString MenuClient::menu_path(const QString& item_service)
{
    QDBusMessage get =
        QDBusMessage::createMethodCall(item_service, QStringLiteral("/StatusNotifierItem"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
    const QDBusMessage reply = answer_of(connection_, get);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Get wraps the property in a variant, which in turn holds the object path. A value of another
    // type ends as an empty path, which read() treats as failure.
    return reply.arguments().first().value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
}

std::vector<MenuItem> MenuClient::read(const QString& item_service)
{
    const QString path = menu_path(item_service);
    if (path.isEmpty())
        return {};
    QDBusMessage layout = QDBusMessage::createMethodCall(item_service, path, QStringLiteral("com.canonical.dbusmenu"),
                                                         QStringLiteral("GetLayout"));
    // Parent 0 is the root, depth -1 asks for all levels, and the empty list asks for all
    // properties.
    layout << 0 << -1 << QStringList();
    const QDBusMessage reply = answer_of(connection_, layout);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        return {};
    // The reply is a revision followed by the layout, so the tree is argument 1. The root itself
    // is dropped; only its entries are returned.
    return read_item(reply.arguments().at(1).value<QDBusArgument>()).children;
}

bool MenuClient::click(const QString& item_service, const QString& label)
{
    // Kept in a local because entry points into it. The menu is read anew for each click, so the
    // id matches the current layout.
    const std::vector<MenuItem> items = read(item_service);
    const MenuItem* entry = find_entry(items, label);
    if (entry == nullptr)
        return false;
    QDBusMessage event = QDBusMessage::createMethodCall(
        item_service, menu_path(item_service), QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"));
    event << entry->id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QVariant(0)))
          << uint(QDateTime::currentSecsSinceEpoch());
    // True means that the item answered the event, not that the action behind it has finished.
    return answer_of(connection_, event).type() == QDBusMessage::ReplyMessage;
}

const MenuItem* find_entry(const std::vector<MenuItem>& items, const QString& label)
{
    return find_in(items, label);
}

}  // namespace corvane::tray::test

#include "tray_session.moc"
