// SPDX-License-Identifier: MIT
// Calculate as a screen reader meets it: a button that presses as any button does, and tells no
// key binding, focused or not.
#include "FormFixture.h"
#include <QAccessible>

class TestAccessibleButton : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void noKeyBindingIsTold_data();
    void noKeyBindingIsTold();
    void pressActionCalculates();
};

void TestAccessibleButton::initTestCase()
{
    useTheSuitesLocale();
}

void TestAccessibleButton::cleanup()
{
    useTheSuitesLocale();
}

void TestAccessibleButton::noKeyBindingIsTold_data()
{
    QTest::addColumn<QString>("focused");

    // Focused, the button is the window's default, for which Qt tells "Enter": a reader takes a
    // binding for a mnemonic, and says its last letter after the button's name.
    QTest::newRow("focused") << "Command1";
    QTest::newRow("not focused") << "Text1";
}

void TestAccessibleButton::noKeyBindingIsTold()
{
    QFETCH(QString, focused);

    ShownForm shown;
    shown.control<QWidget>(qPrintable(focused))->setFocus();
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(shown.command1());
    QVERIFY(button);
    QCOMPARE(button->role(), QAccessible::Button);
    QCOMPARE(button->text(QAccessible::Name), "Calculate");
    QCOMPARE(button->text(QAccessible::Accelerator), QString());
    QCOMPARE(button->state().defaultButton, shown.command1()->hasFocus());
    QAccessibleActionInterface *actions = button->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    for (const QString &action : actions->actionNames())
        QVERIFY2(actions->keyBindingsForAction(action).isEmpty(), qPrintable(action));
}

// A reader's press is a click: the length is calculated.
void TestAccessibleButton::pressActionCalculates()
{
    ShownForm shown;
    shown.typeFrequency("14");
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(shown.command1());
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(shown.text2()->text(), "33.42857142857143");
}

QTEST_MAIN(TestAccessibleButton)
#include "tst_accessiblebutton.moc"
