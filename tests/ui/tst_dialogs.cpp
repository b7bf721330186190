// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The real dialogs: the keys a user relies on to answer quickly.
#include "ui/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

using namespace corvane;
using namespace corvane::ui;

namespace {

// Runs the action on the modal dialog once it is up.
void when_dialog_shows(std::function<void(QWidget*)> action)
{
    // The zero-delay timer is queued first and fires from the event loop that the blocking ask_*
    // call runs, so this must be called before the dialog is opened. The action is moved into the
    // lambda because this function has already returned when it runs.
    QTimer::singleShot(0, [action = std::move(action)] {
        // Retries while events are processed, as the dialog may come up a little after the timer
        // fires. On failure the macro returns from the lambda, so the action is not handed a null
        // pointer.
        QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
        action(QApplication::activeModalWidget());
    });
}

}  // namespace

class DialogsTest final : public QObject {
    Q_OBJECT

private slots:
    void question_keys_data();
    void question_keys();
    void prompt_proposal_is_selected_and_escape_cancels();
    void prompt_is_wide_enough_for_its_title();
    void remote_profile_form();
};

void DialogsTest::question_keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("answer");
    QTest::addRow("Return answers yes") << int(Qt::Key_Return) << true;
    QTest::addRow("Escape answers no") << int(Qt::Key_Escape) << false;
}

void DialogsTest::question_keys()
{
    QFETCH(int, key);
    QFETCH(bool, answer);
    QWidget window;
    window.show();
    QtDialogs dialogs(&window);
    // The key goes to the dialog itself, not to one of its buttons, so the answer has to come from
    // the dialog's own key handling.
    when_dialog_shows([key](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key(key)); });
    QCOMPARE(dialogs.ask_yes_no(QStringLiteral("Confirm Delete"), QStringLiteral("Sure?")), answer);
}

void DialogsTest::prompt_proposal_is_selected_and_escape_cancels()
{
    QWidget window;
    window.show();
    QtDialogs dialogs(&window);

    // Typing replaces the selected proposal; Return is OK.
    when_dialog_shows([](QWidget* dialog) {
        auto* line = dialog->findChild<QLineEdit*>();
        QVERIFY(line != nullptr);
        // With the proposal selected, typing "Stage" yields "Stage"; without the selection the old
        // text would remain in the result.
        QCOMPARE(line->selectedText(), QStringLiteral("Dev (Copy)"));
        QTest::keyClicks(line, QStringLiteral("Stage"));
        QTest::keyClick(line, Qt::Key_Return);
    });
    QCOMPARE(dialogs.ask_text(QStringLiteral("Duplicate"), QStringLiteral("Enter name:"), QStringLiteral("Dev (Copy)")),
             std::optional<QString>(QStringLiteral("Stage")));

    // Cancelling must give an empty optional, which differs from an empty string and from the
    // proposal "Dev".
    when_dialog_shows([](QWidget* dialog) { QTest::keyClick(dialog->findChild<QLineEdit*>(), Qt::Key_Escape); });
    QCOMPARE(dialogs.ask_text(QStringLiteral("Rename"), QStringLiteral("Enter name:"), QStringLiteral("Dev")),
             std::optional<QString>());
}

void DialogsTest::prompt_is_wide_enough_for_its_title()
{
    QWidget window;
    window.show();
    QtDialogs dialogs(&window);
    const QString title = QStringLiteral("New Host Profile");
    int width = 0;
    int needed = 0;
    // Both widths are taken while the dialog is up, since ask_text hands back only the text.
    // Capturing the locals by reference works because ask_text blocks until the dialog is closed.
    when_dialog_shows([&](QWidget* dialog) {
        width = dialog->width();
        needed = QtDialogs::title_width(*dialog, title);
        QTest::keyClick(dialog->findChild<QLineEdit*>(), Qt::Key_Escape);
    });
    dialogs.ask_text(title, QStringLiteral("Enter new profile name:"), QString());
    QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
}

void DialogsTest::remote_profile_form()
{
    QWidget window;
    window.show();
    QtDialogs dialogs(&window);
    // Filled in from what it is given (a refused answer comes back this way); Return is OK.
    RemoteProfileRequest initial{QStringLiteral("Ads"), QStringLiteral("ftp://lists.example/hosts"),
                                 RefreshInterval::Daily, true};
    when_dialog_shows([](QWidget* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("remote_name_edit"));
        auto* url = dialog->findChild<QLineEdit*>(QStringLiteral("remote_url_edit"));
        auto* every = dialog->findChild<QComboBox*>(QStringLiteral("remote_every_box"));
        auto* block_list = dialog->findChild<QCheckBox*>(QStringLiteral("remote_block_list_box"));
        // The lookups go by object name, so renaming a field in the dialog fails here, before a
        // null pointer is used.
        QVERIFY(name != nullptr && url != nullptr && every != nullptr && block_list != nullptr);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("New Remote Profile"));
        QCOMPARE(name->text(), QStringLiteral("Ads"));
        QCOMPARE(url->text(), QStringLiteral("ftp://lists.example/hosts"));
        QCOMPARE(every->currentText(), QStringLiteral("Daily"));
        QVERIFY(block_list->isChecked());
        // Address, interval and check box all change while the name stays "Ads", so the result
        // must be read from the fields and not from the initial request.
        url->setText(QStringLiteral("https://lists.example/hosts"));
        // Picked by its label, so the order of the entries does not matter.
        every->setCurrentIndex(every->findText(QStringLiteral("Weekly")));
        block_list->setChecked(false);
        QTest::keyClick(url, Qt::Key_Return);
    });
    const RemoteProfileRequest expected{QStringLiteral("Ads"), QStringLiteral("https://lists.example/hosts"),
                                        RefreshInterval::Weekly, false};
    QCOMPARE(dialogs.ask_remote_profile(initial), std::optional<RemoteProfileRequest>(expected));

    // Escape on the same filled-in form must give no request at all, not the initial values.
    when_dialog_shows([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    QCOMPARE(dialogs.ask_remote_profile(initial), std::optional<RemoteProfileRequest>());
}

QTEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
