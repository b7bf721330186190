// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/run_window.h"

#include "commands/preferences.h"
#include "core/base/constants.h"
#include "core/command_line.h"
#include "core/store/data_folder.h"
#include "ui/app.h"
#include "ui/app_tray.h"
#include "ui/dialogs.h"
#include "ui/single_instance.h"
#include "ui/theme_application.h"
#include "writer/client/helper_launcher.h"

#include <QApplication>
#include <QSessionManager>
#include <QWidget>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>

namespace corvane::ui {

namespace {

AppConfig shipped_config(const StorePlace& place)
{
    using namespace std::chrono_literals;
    AppConfig config;
    config.store_path = place.store_path;
    config.data_folder_fd = place.folder.guarded_fd();
    config.hosts_path = std::string(HOSTS_FILE);
    config.socket_path = std::string(SOCKET_PATH);
    config.save_delay = 1500ms;
    config.probe_interval = 500ms;
    config.trusted_helper_uid = 0;
    return config;
}

}  // namespace

int run_window(int argc, char** argv)
{
    // Before Qt reads or writes anything under HOME: as root, only root's own folder is used. The
    // entry point has checked and created it already; it is checked again as it is opened for good.
    Result<StorePlace> place = open_store_place("corvane");
    if (!place) {
        std::fprintf(stderr, "Corvane: %s\n", place.error().c_str());
        return 1;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    // Lets Wayland desktops match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.corvane.Corvane"));
    // Before any widget is built: dialogs, menus, tooltips and the tray's menu take the window's colours.
    theme::apply_dark_theme(application);

    // Before the store is read or a helper launched: a second window would start a second helper and
    // overwrite the first window's profiles.
    QString no_private_folder;
    SingleInstance instance(single_instance_socket_path(&no_private_folder));
    switch (instance.claim()) {
    case SingleInstance::Role::notified:
        return 0;
    case SingleInstance::Role::failed:
        std::fprintf(stderr, "Corvane: %s\n", qPrintable(instance.error()));
        return 1;
    case SingleInstance::Role::first:
        if (!no_private_folder.isEmpty())
            std::fprintf(stderr,
                         "Corvane: a second start will open a second window: no private folder for its lock: %s\n",
                         qPrintable(no_private_folder));
        else if (!instance.error().isEmpty())
            std::fprintf(stderr, "Corvane: a second start will open a second window: %s\n",
                         qPrintable(instance.error()));
        break;
    }

    const bool in_tray = choose_run_mode(argc, argv, writer::SERVER_SWITCH) == RunMode::tray;
    QWidget root;
    QtDialogs dialogs(&root);
    AppConfig config = shipped_config(*place);
    config.start_helper_at_once = !in_tray;
    App app(root, config, dialogs, std::make_unique<writer::ElevatedLauncher>(writer::own_executable_path(), getuid()));
    AppTray tray(app, commands::preferences_path(place->store_path), writer::own_executable_path());

    // Logging out asks for the data first (the user may still cancel the logout, so the helper keeps
    // running); Quit and the end of the session then take the close button's path.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &app,
                     [&app](QSessionManager&) { app.flush_pending_save(); });
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &app, &App::on_close);

    QObject::connect(&instance, &SingleInstance::activation_requested, &root, [&root] { bring_to_front(root); });

    if (tray::Tray::available())
        tray.tray().show();
    if (!in_tray) {
        root.show();
    } else if (!tray.tray().visible()) {
        // Hidden with nowhere to bring it back from, the window could not be reached at all.
        std::cout << "Corvane: this desktop has no system tray; the window opens instead" << std::endl;
        root.show();
    }
    return QApplication::exec();
}

}  // namespace corvane::ui
