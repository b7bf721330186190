#include "run_window.h"

#include "app.h"
#include "constants.h"
#include "dialogs.h"
#include "helper_launcher.h"

#include <QApplication>
#include <QSessionManager>
#include <QWidget>

#include <unistd.h>

#include <chrono>
#include <memory>

namespace corvane::ui {

namespace {

AppConfig shipped_config()
{
    using namespace std::chrono_literals;
    AppConfig config;
    config.store_path = data_file();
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
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));

    QWidget root;
    QtDialogs dialogs(&root);
    App app(root, shipped_config(), dialogs,
            std::make_unique<writer::ElevatedLauncher>(writer::own_executable_path(), getuid()));

    // Logging out asks for the data first (the user may still cancel the logout, so the helper keeps
    // running); Quit and the end of the session then take the close button's path.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &app,
                     [&app](QSessionManager&) { app.flush_pending_save(); });
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &app, &App::on_close);

    root.show();
    return QApplication::exec();
}

}  // namespace corvane::ui
