// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Saves a picture of every dialog, menu and tooltip as the dark theme draws it, one PNG per surface
// named after it, into the folder given as the only argument (scripts/dialog_screenshots.sh).
#include "tests/ui/theme_surfaces.h"

#include "ui/theme_application.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QtTest>

#include <cstdio>

using namespace corvane::ui;
using namespace corvane::ui::test;

class ThemeScreenshots final : public QObject {
    Q_OBJECT

public:
    explicit ThemeScreenshots(QString folder) : folder_(std::move(folder)) {}

private slots:
    void save_every_surface();

private:
    QString folder_;
};

void ThemeScreenshots::save_every_surface()
{
    SurfaceWorld world;
    QVERIFY(world.ready);
    for (const ThemedSurface& surface : themed_surfaces()) {
        const QString path = QDir(folder_).filePath(QLatin1String(surface.name) + QStringLiteral(".png"));
        bool saved = false;
        surface.open(world, [&](QWidget& shown) { saved = shown.grab().save(path); });
        QVERIFY2(saved, qPrintable(path));
        std::printf("saved %s\n", qPrintable(path));
    }
}

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 2 || !QDir(QString::fromLocal8Bit(argv[1])).exists()) {
        std::fprintf(stderr, "usage: %s FOLDER (an existing folder for the PNG files)\n", argv[0]);
        return 2;
    }
    theme::apply_dark_theme(application);
    ThemeScreenshots screenshots(QString::fromLocal8Bit(argv[1]));
    char* test_arguments[] = {argv[0], nullptr};
    return QTest::qExec(&screenshots, 1, test_arguments);
}

#include "theme_screenshots.moc"
