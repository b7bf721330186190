// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/accessible_widgets.h"

#include "ui/profile_item.h"
#include "ui/row_check_box.h"

#include <QAccessibleWidget>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>
#include <QVariant>

namespace corvane::ui {

namespace {

constexpr const char* ROLE_PROPERTY = "corvane_accessible_role";

// Qt's own button interface answers the toggle action with toggle(), which emits no clicked: the box
// would move while the profile stayed as it was. Here the action is a click, the one path every other
// way of ticking the box takes, with its question and its refusal.
class RowCheckBoxAccessible final : public QAccessibleWidget {
public:
    explicit RowCheckBoxAccessible(QCheckBox* box) : QAccessibleWidget(box, QAccessible::CheckBox) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = box()->isChecked();
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && box()->accessibleName().isEmpty()) {
            if (const auto* row = qobject_cast<const ProfileItem*>(box()->parentWidget()))
                return QStringLiteral("Enabled: ") + row->lbl()->text();
        }
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override { return {toggleAction()}; }

    void doAction(const QString& action) override
    {
        if (box()->isEnabled() && (action == toggleAction() || action == pressAction()))
            box()->click();
    }

    QStringList keyBindingsForAction(const QString& /*action*/) const override { return {}; }

private:
    QCheckBox* box() const { return static_cast<QCheckBox*>(widget()); }
};

// A row as a reader announces it: "Dev, checked, remote", a list item in the profile list.
class ProfileRowAccessible final : public QAccessibleWidget {
public:
    explicit ProfileRowAccessible(ProfileItem* row) : QAccessibleWidget(row, QAccessible::ListItem) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.checkable = true;
        state.checked = row()->cb()->isChecked();
        // The row of the profile on screen is drawn selected.
        state.selected = row()->property("rowState").toByteArray() == "selected";
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && row()->accessibleName().isEmpty())
            return row()->lbl()->text();
        if (kind == QAccessible::Description && row()->accessibleDescription().isEmpty())
            return row()->findChild<QLabel*>(QStringLiteral("remote_marker")) != nullptr ? QStringLiteral("remote")
                                                                                         : QString();
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override { return {toggleAction()}; }

    void doAction(const QString& action) override
    {
        if (action == toggleAction() && row()->cb()->isEnabled())
            row()->cb()->click();
    }

    QStringList keyBindingsForAction(const QString& /*action*/) const override { return {}; }

private:
    ProfileItem* row() const { return static_cast<ProfileItem*>(widget()); }
};

// A widget with a role set here; a label keeps its text as its name.
class RoledWidgetAccessible final : public QAccessibleWidget {
public:
    RoledWidgetAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            if (const auto* label = qobject_cast<const QLabel*>(widget()))
                return label->text();
        }
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* accessible_for(const QString& class_name, QObject* object)
{
    if (object == nullptr || !object->isWidgetType())
        return nullptr;
    // Asked once per class of the object's ancestry, its own class first.
    if (class_name != QLatin1StringView(object->metaObject()->className()))
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (auto* row = qobject_cast<ProfileItem*>(widget))
        return new ProfileRowAccessible(row);
    if (auto* box = qobject_cast<RowCheckBox*>(widget))
        return new RowCheckBoxAccessible(box);
    const QVariant role = widget->property(ROLE_PROPERTY);
    if (role.isValid())
        return new RoledWidgetAccessible(widget, QAccessible::Role(role.toInt()));
    return nullptr;
}

}  // namespace

void install_accessible_widgets()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessible_for);
        return true;
    }();
    (void)installed;
}

void set_accessible_role(QWidget& widget, QAccessible::Role role)
{
    widget.setProperty(ROLE_PROPERTY, int(role));
}

void name_scroll_bars(QWidget& root)
{
    for (auto* bar : root.findChildren<QScrollBar*>()) {
        if (bar->accessibleName().isEmpty())
            bar->setAccessibleName(bar->orientation() == Qt::Vertical ? QStringLiteral("Vertical scroll bar")
                                                                      : QStringLiteral("Horizontal scroll bar"));
    }
}

void name_clear_button(QLineEdit& field)
{
    for (auto* button : field.findChildren<QToolButton*>())
        button->setAccessibleName(QStringLiteral("Clear"));
}

}  // namespace corvane::ui
