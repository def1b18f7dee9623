// SPDX-License-Identifier: MIT
#include "form/AccessibleButton.h"

#include <QAccessibleWidget>
#include <QPushButton>

namespace {

// Calculate, as Qt presents a push button, but for its key bindings. Focused, an auto-default
// button is its window's default, and Qt gives it "Enter" for an accelerator, which its bridge
// hands out as the binding of the action that gives the focus: Orca 48 takes a binding for a
// mnemonic, and says its last letter, "r", after the button's name. Space and Enter press the
// button as they press any focused button, and no binding is told.
class Button : public QAccessibleWidget
{
public:
    explicit Button(QPushButton *button) : QAccessibleWidget(button, QAccessible::Button) { }

    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Accelerator)
            return {};
        QString text = QAccessibleWidget::text(kind);
        if (text.isEmpty() && kind == QAccessible::Name)
            text = button()->text().remove(QLatin1Char('&'));
        return text;
    }

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = button()->isDown();
        state.defaultButton = button()->isDefault();
        return state;
    }

    [[nodiscard]] QStringList actionNames() const override
    {
        QStringList names;
        if (button()->isEnabled())
            names << pressAction();
        return names << QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override
    {
        if (actionName != pressAction())
            QAccessibleWidget::doAction(actionName);
        else if (button()->isEnabled())
            button()->animateClick();
    }

    [[nodiscard]] QStringList keyBindingsForAction(const QString & /*actionName*/) const override
    {
        return {};
    }

private:
    [[nodiscard]] QPushButton *button() const { return static_cast<QPushButton *>(widget()); }
};

} // namespace

namespace AccessibleButton {

QAccessibleInterface *make(QPushButton *button)
{
    return new Button(button);
}

} // namespace AccessibleButton
