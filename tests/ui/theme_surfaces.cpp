// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/ui/theme_surfaces.h"

#include "commands/profile_actions.h"
#include "commands/qt_text.h"
#include "core/hosts/conflicts.h"
#include "ui/editor_tools.h"
#include "ui/profile_item.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

namespace corvane::ui::test {

namespace {

// Puts each themed surface on screen in a prepared window, hands the live widget to a callback and
// takes the surface down again. The table at the end pairs a name and two colours with an opener.
// A caller builds one SurfaceWorld, checks ready and can pass that same world to one opener after
// another, so an opener closes what it showed. Dialogs that block are inspected from a timer
// queued beforehand; the History view, the menus and the tooltip are inspected inline. Openers
// address profiles by their order in the store the constructor writes: Dev is 0, Staging 1.
const QByteArray HOSTS = "##\n# Host Database\n##\n127.0.0.1\tlocalhost\n255.255.255.255\tbroadcasthost\n"
                         "::1             localhost\n10.0.0.5\tapi.dev.example.com\n";

// Long enough that switching it on gives the History view a diff that scrolls both ways.
QString staging_lines()
{
    // Must stay wider than the diff pane: open_history waits for the horizontal scroll bar, and
    // with a short line that wait would time out.
    QString lines = QStringLiteral("# Staging servers, reached through the office network; ask the platform team "
                                   "before adding a name here\n");
    for (int i = 1; i <= 40; ++i)
        lines += QStringLiteral("10.20.0.%1 svc%1.staging.example.com\n").arg(i);
    return lines;
}

bool saved(const AppFixture& fixture)
{
    // Only the fixed start of the status is compared, so whatever follows "at " does not matter.
    return fixture.status()->text().startsWith(QStringLiteral("Saved and DNS flushed at "));
}

// Runs inspect on the modal dialog once it is up, then cancels it.
void when_modal_shows(Inspect inspect)
{
    // Must be called before the call that blocks. The zero timer fires from the next event loop to
    // run, which is the one the modal dialog spins while its opener is stuck waiting.
    QTimer::singleShot(0, [inspect = std::move(inspect)]() mutable {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Queues itself again instead of waiting here, so that control goes back to the event loop
        // that still has to show the dialog. The lambda is mutable because inspect is moved on to
        // the next try.
        if (dialog == nullptr || !dialog->isVisible()) {
            when_modal_shows(std::move(inspect));
            return;
        }
        (void)QTest::qWaitForWindowExposed(dialog);
        inspect(*dialog);
        // Ends the dialog's own event loop, which lets the blocked ask or show call in the opener
        // return.
        dialog->reject();
    });
}

// For popups the caller has already shown without blocking. A failed check returns from this
// helper only, so the caller's own cleanup, such as deleting the editor menu, still runs.
void inspect_popup(QWidget& popup, const Inspect& inspect)
{
    QVERIFY(QTest::qWaitForWindowExposed(&popup));
    inspect(popup);
    popup.close();
}

QLabel* shown_tooltip()
{
    // Qt's tooltip widget is a private QLabel subclass, so it can only be recognised by class
    // name. A hidden one is passed over, and null means that no tooltip is up yet.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible())
            return qobject_cast<QLabel*>(widget);
    }
    return nullptr;
}

void open_rename(SurfaceWorld& world, const Inspect& inspect)
{
    // The inspection is queued first because ask_text returns only when the dialog is closed. The
    // other modal openers keep the same order, and the answers are ignored.
    when_modal_shows(inspect);
    world.dialogs->ask_text(QStringLiteral("Rename"), QStringLiteral("Enter new profile name:"),
                            QStringLiteral("Staging"));
}

void open_delete(SurfaceWorld& world, const Inspect& inspect)
{
    when_modal_shows(inspect);
    world.dialogs->ask_yes_no(QStringLiteral("Confirm Delete"),
                              QStringLiteral("Are you sure you want to delete profile [Staging]?\nThis cannot be "
                                             "undone!"));
}

void open_restore(SurfaceWorld& world, const Inspect& inspect)
{
    when_modal_shows(inspect);
    world.dialogs->ask_yes_no(QStringLiteral("Restore Version"),
                              QStringLiteral("Restore version 1 (2026-12-18 09:40:12, Staging on)?\n\nIts own lines "
                                             "become your Local Hosts lines. Switched on: Staging; every other "
                                             "profile off.\n\nThe restore is kept as a new version, so it can be "
                                             "undone from here."));
}

// The question the window asks on switching Dev on, whose name the hosts file already sends elsewhere.
void open_conflict(SurfaceWorld& world, const Inspect& inspect)
{
    const AppState& state = world.fixture.app().state();
    const EnableConflicts conflicts = commands::switch_on_conflicts(state, 0);
    // Checked before the timer is queued: returning after that would leave the timer polling for a
    // dialog that is never opened.
    QVERIFY(!conflicts.empty());
    when_modal_shows(inspect);
    world.dialogs->ask_conflict(QStringLiteral("冲突检测"), to_qstring(conflict_report(conflicts, state.profiles)));
}

void open_message(SurfaceWorld& world, const Inspect& inspect)
{
    when_modal_shows(inspect);
    world.dialogs->show_warning(QStringLiteral("Invalid profile name"),
                                QStringLiteral("A profile name cannot contain line breaks, tabs or other control "
                                               "characters.\nNothing was changed."));
}

void open_group(SurfaceWorld& world, const Inspect& inspect)
{
    when_modal_shows(inspect);
    world.dialogs->ask_group(QStringLiteral("Staging"), QStringLiteral("Servers"),
                             {QStringLiteral("Network"), QStringLiteral("Servers")});
}

void open_new_remote(SurfaceWorld& world, const Inspect& inspect)
{
    when_modal_shows(inspect);
    world.dialogs->ask_remote_profile(
        {QStringLiteral("Ad blocking"), QStringLiteral("https://lists.example/hosts"), RefreshInterval::Daily, true});
}

void open_history(SurfaceWorld& world, const Inspect& inspect)
{
    // Does not block, so the view is looked up by object name and inspected from here, without the
    // modal timer.
    world.fixture.app().open_history();
    auto* view = world.fixture.root().findChild<QDialog*>(QStringLiteral("history_dialog"));
    QVERIFY(view != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(view));
    // The selected version is read and diffed in the background; the diff sizes its scroll bars once its
    // first lines are laid out for painting.
    QTRY_VERIFY(!view->property("loading").toBool());
    auto* diff = view->findChild<QPlainTextEdit*>(QStringLiteral("history_diff"));
    QVERIFY(diff != nullptr);
    QTRY_VERIFY(diff->horizontalScrollBar()->isVisible());
    inspect(*view);
    view->close();
}

void open_row_menu(SurfaceWorld& world, const Inspect& inspect)
{
    ProfileItem* row = world.fixture.row(1);
    QVERIFY(row != nullptr);
    QTest::mouseClick(row->lbl(), Qt::RightButton);
    // Checked straight after the click, so the row has to show its menu without blocking.
    QVERIFY(row->menu()->isVisible());
    inspect_popup(*row->menu(), inspect);
}

// Opened on a host name, so it holds the lookup entry too.
void open_editor_menu(SurfaceWorld& world, const Inspect& inspect)
{
    QPlainTextEdit* editor = world.fixture.text();
    // Relies on the editor showing the Local Hosts text, where HOSTS puts this name. find()
    // returns a null cursor when there is no match.
    const QTextCursor name = editor->document()->find(QStringLiteral("broadcasthost"));
    QVERIFY(!name.isNull());
    const QPoint at = editor->cursorRect(name).center();
    QMenu* menu = world.fixture.app().tools().context_menu_at(at);
    // cursorRect() works in viewport coordinates, so the point is mapped through the viewport and
    // not through the editor around it.
    menu->popup(editor->viewport()->mapToGlobal(at));
    inspect_popup(*menu, inspect);
    // This menu was made for the one call and is deleted here, unlike the row and tray menus,
    // which stay with their owners.
    delete menu;
}

void open_tray_menu(SurfaceWorld& world, const Inspect& inspect)
{
    QMenu& menu = world.tray->menu();
    menu.popup(world.fixture.root().mapToGlobal(QPoint(40, 40)));
    inspect_popup(menu, inspect);
}

void open_tooltip(SurfaceWorld& world, const Inspect& inspect)
{
    auto* button = world.fixture.root().findChild<QPushButton*>(QStringLiteral("history_button"));
    QVERIFY(button != nullptr);
    // Shown directly with the button's own text, so the test depends on neither the mouse position
    // nor the hover delay.
    QToolTip::showText(button->mapToGlobal(QPoint(10, button->height())), button->toolTip(), button);
    QTRY_VERIFY(shown_tooltip() != nullptr);
    QLabel* tip = shown_tooltip();
    QVERIFY(QTest::qWaitForWindowExposed(tip));
    inspect(*tip);
    QToolTip::hideText();
}

}  // namespace

std::vector<tray::TrayEntry> SampleTrayProfiles::entries() const
{
    // Entries of one group stand next to each other: two without a group, two in Network, three in
    // Servers.
    return {{QStringLiteral("开发环境 Dev"), QString(), true, false},
            {QStringLiteral("Ad blocking 🚫"), QString(), true, true},
            {QStringLiteral("Home"), QStringLiteral("Network"), true, false},
            {QStringLiteral("Office VPN"), QStringLiteral("Network"), false, false},
            {QStringLiteral("Local"), QStringLiteral("Servers"), false, false},
            {QStringLiteral("Staging"), QStringLiteral("Servers"), true, false},
            {QStringLiteral("Production"), QStringLiteral("Servers"), false, false}};
}

std::vector<tray::TrayOption> SampleTrayProfiles::options() const
{
    return {{QStringLiteral("Keep Corvane in the tray when its window is closed"), true},
            {QStringLiteral("Start Corvane when I log in"), true}};
}

// A failed QTRY_VERIFY returns from the constructor early, leaving ready false and dialogs and
// tray null.
SurfaceWorld::SurfaceWorld()
{
    fixture.write_hosts(HOSTS);
    fixture.write_store(
        store_json({{"id-dev", "开发环境 Dev",
                     "# 本地开发\n127.0.0.1 api.dev.example.com\n127.0.0.1 web.dev.example.com\n", false},
                    {"id-staging", "Staging", staging_lines(), false},
                    {"id-ads", "Ad blocking 🚫", "0.0.0.0 ads.example.net\n0.0.0.0 tracker.example.org\n", true}}));
    fixture.start(true);
    // The switch below waits until the start-up save is done and the helper has been probed at
    // least once.
    QTRY_VERIFY(!fixture.app().save_pending() && fixture.helper.probes() > 0);
    // A version to look at: switching Staging on.
    fixture.click_check_box(1);
    QTRY_VERIFY(saved(fixture));
    dialogs = std::make_unique<QtDialogs>(&fixture.root());
    // The tray is given tray_profiles, which is declared before it in the class and so is
    // destroyed after it.
    tray = std::make_unique<tray::Tray>(tray_profiles);
    ready = true;
}

const std::vector<ThemedSurface>& themed_surfaces()
{
    using namespace theme;
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const std::vector<ThemedSurface> surfaces = {
        {"dialog-rename", SIDEBAR_BACKGROUND, ITEM_TEXT, open_rename},
        {"dialog-delete", SIDEBAR_BACKGROUND, ITEM_TEXT, open_delete},
        {"dialog-restore", SIDEBAR_BACKGROUND, ITEM_TEXT, open_restore},
        {"dialog-conflict", SIDEBAR_BACKGROUND, ITEM_TEXT, open_conflict},
        {"dialog-message", SIDEBAR_BACKGROUND, ITEM_TEXT, open_message},
        {"dialog-group", SIDEBAR_BACKGROUND, ITEM_TEXT, open_group},
        {"dialog-new-remote", SIDEBAR_BACKGROUND, ITEM_TEXT, open_new_remote},
        // The diff fills most of it; the list of versions beside it has the item text.
        {"history", PANE_BACKGROUND, ITEM_TEXT, open_history},
        {"menu-row", SIDEBAR_BACKGROUND, ITEM_TEXT, open_row_menu},
        {"menu-editor", SIDEBAR_BACKGROUND, ITEM_TEXT, open_editor_menu},
        {"tray-menu", SIDEBAR_BACKGROUND, ITEM_TEXT, open_tray_menu},
        {"tooltip", HEADER_BACKGROUND, HEADER_TEXT, open_tooltip},
    };
    return surfaces;
}

}  // namespace corvane::ui::test
