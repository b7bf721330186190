// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// One dark theme on every surface: each dialog, menu and tooltip as drawn, and the sidebar's buttons.
#include "tests/ui/theme_surfaces.h"

#include "ui/theme.h"
#include "ui/theme_application.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace corvane;
using namespace corvane::ui;
using namespace corvane::ui::test;

namespace {

// Light enough to glare in a dark window: the grey of a resting scroll handle is below this, the light
// platform look (#EFEFEF and the like) far above.
constexpr int LIGHT = 0x60;

int lightness(QRgb pixel)
{
    return qGray(pixel);
}

QRgb most_common(const QImage& image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ++counts[line[x] | 0xFF000000];
    }
    QRgb best = 0;
    int best_count = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > best_count) {
            best = it.key();
            best_count = it.value();
        }
    }
    return best;
}

// Pixels drawn in the colour, give or take the rounding of blended edges.
int pixels_of(const QImage& image, QColor colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            count += std::abs(qRed(pixel) - colour.red()) <= 4 && std::abs(qGreen(pixel) - colour.green()) <= 4 &&
                     std::abs(qBlue(pixel) - colour.blue()) <= 4;
        }
    }
    return count;
}

QString hex(QRgb pixel)
{
    return QColor(pixel).name();
}

// The parts a user reads or handles, each checked by the most specific kind it is.
const char* const CONTROL_KINDS[] = {"QPushButton", "QCheckBox", "QAbstractButton",
                                     "QLineEdit",   "QComboBox", "QAbstractSpinBox",
                                     "QScrollBar",  "QTabBar",   "QAbstractScrollArea"};

const char* control_kind(const QWidget& widget)
{
    for (const char* kind : CONTROL_KINDS) {
        if (widget.inherits(kind))
            return kind;
    }
    return nullptr;
}

// What the surface shows: mostly its background, text in its text colour, no light corner, and no
// control that draws a light face. Gives back the kinds of the controls it checked.
QStringList check_drawn_dark(QWidget& surface, QColor background, QColor text)
{
    QStringList checked;
    const QImage image = surface.grab().toImage().convertToFormat(QImage::Format_RGB32);
    [&] {
        QVERIFY(!image.isNull());
        QCOMPARE(hex(most_common(image)), background.name());
        QVERIFY2(pixels_of(image, text) >= 5, qPrintable(QStringLiteral("no text drawn in %1").arg(text.name())));
        const int right = image.width() - 1;
        const int bottom = image.height() - 1;
        for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)}) {
            const QRgb pixel = image.pixel(corner);
            QVERIFY2(
                lightness(pixel) < LIGHT,
                qPrintable(QStringLiteral("light corner %1,%2: %3").arg(corner.x()).arg(corner.y()).arg(hex(pixel))));
        }
        for (QWidget* child : surface.findChildren<QWidget*>()) {
            const char* kind = control_kind(*child);
            if (kind == nullptr || !child->isVisibleTo(&surface))
                continue;
            const QRect area = QRect(child->mapTo(&surface, QPoint(0, 0)), child->size()) & image.rect();
            if (area.isEmpty())
                continue;
            checked << QLatin1String(kind);
            const QRgb face = most_common(image.copy(area));
            QVERIFY2(lightness(face) < LIGHT, qPrintable(QStringLiteral("%1 %2 is drawn in %3")
                                                             .arg(QString::fromLatin1(child->metaObject()->className()),
                                                                  child->objectName(), hex(face))));
        }
    }();
    return checked;
}

}  // namespace

class ThemeTest final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void every_surface_is_dark_data();
    void every_surface_is_dark();
    void sidebar_buttons_are_one_height();

private:
    std::unique_ptr<SurfaceWorld> world_;
};

void ThemeTest::initTestCase()
{
    // As the window's start sets it, before any widget exists.
    theme::apply_dark_theme(*qApp);
    world_ = std::make_unique<SurfaceWorld>();
    QVERIFY(world_->ready);
}

void ThemeTest::cleanupTestCase()
{
    world_.reset();
}

void ThemeTest::every_surface_is_dark_data()
{
    // The controls each surface must show (a kind twice: at least two of them), so that none of them
    // passes by being absent: the History view's two scroll bars and its tabs above all.
    const QHash<QString, QStringList> shown = {
        {QStringLiteral("dialog-rename"), {"QLineEdit", "QPushButton", "QPushButton"}},
        {QStringLiteral("dialog-delete"), {"QPushButton", "QPushButton"}},
        {QStringLiteral("dialog-restore"), {"QPushButton", "QPushButton"}},
        {QStringLiteral("dialog-conflict"), {"QPushButton", "QPushButton"}},
        {QStringLiteral("dialog-message"), {"QPushButton"}},
        {QStringLiteral("dialog-group"), {"QComboBox", "QPushButton", "QPushButton"}},
        {QStringLiteral("dialog-new-remote"), {"QLineEdit", "QLineEdit", "QComboBox", "QCheckBox", "QPushButton"}},
        {QStringLiteral("history"), {"QScrollBar", "QScrollBar", "QTabBar", "QAbstractScrollArea", "QPushButton"}},
    };
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("controls");
    const std::vector<ThemedSurface>& surfaces = themed_surfaces();
    for (std::size_t i = 0; i < surfaces.size(); ++i)
        QTest::addRow("%s", surfaces[i].name) << int(i) << shown.value(QLatin1String(surfaces[i].name));
}

void ThemeTest::every_surface_is_dark()
{
    QFETCH(int, index);
    QFETCH(QStringList, controls);
    const ThemedSurface& surface = themed_surfaces()[std::size_t(index)];
    bool inspected = false;
    QStringList checked;
    surface.open(*world_, [&](QWidget& shown) {
        inspected = true;
        checked = check_drawn_dark(shown, QColor(QString::fromLatin1(surface.background)),
                                   QColor(QString::fromLatin1(surface.text)));
    });
    QVERIFY(inspected);
    for (const QString& kind : controls) {
        QVERIFY2(checked.count(kind) >= controls.count(kind),
                 qPrintable(QStringLiteral("%1 not shown; checked: %2").arg(kind, checked.join(u','))));
    }
}

void ThemeTest::sidebar_buttons_are_one_height()
{
    QWidget& root = world_->fixture.root();
    auto* new_profile = root.findChild<QPushButton*>(QStringLiteral("new_profile_button"));
    QVERIFY(new_profile != nullptr);
    // The platform's look: drawn exactly as a push button that no style sheet rule names.
    QWidget holder;
    QPushButton plain(new_profile->text(), &holder);
    plain.setFont(new_profile->font());
    plain.resize(new_profile->size());
    QVERIFY(plain.grab().toImage() == new_profile->grab().toImage());
    QCOMPARE(new_profile->height(), new_profile->sizeHint().height());
    for (const char* name : {"history_button", "new_remote_profile_button"}) {
        auto* button = root.findChild<QPushButton*>(QLatin1String(name));
        QVERIFY(button != nullptr);
        QCOMPARE(button->height(), new_profile->height());
    }
}

QTEST_MAIN(ThemeTest)
#include "tst_theme.moc"
