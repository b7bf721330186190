#include "dialogs.h"

#include "new_remote_profile_dialog.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace corvane::ui {

bool QtDialogs::ask_yes_no(const QString& title, const QString& message)
{
    QMessageBox box(QMessageBox::Question, title, message, QMessageBox::Yes | QMessageBox::No, parent_);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtDialogs::ask_text(const QString& title, const QString& prompt, const QString& initial)
{
    QInputDialog dialog(parent_);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(initial);
    // Selected, so typing replaces the proposal at once.
    if (auto* line = dialog.findChild<QLineEdit*>())
        line->selectAll();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

void QtDialogs::show_warning(const QString& title, const QString& message)
{
    QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::Ok, parent_);
    box.exec();
}

std::optional<RemoteProfileRequest> QtDialogs::ask_remote_profile(const RemoteProfileRequest& initial)
{
    NewRemoteProfileDialog dialog(initial, parent_);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.request();
}

}  // namespace corvane::ui
