// SPDX-License-Identifier: MIT
// What the window's suites share: a shown window for each test, the locale they read numbers in,
// and how the warning quotes what was typed.
#pragma once

#include "form/Form1.h"
#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

// How the warning quotes a text: in quotation marks, isolated so that it keeps its own direction.
inline QString quotedInWarning(const QString &text)
{
    return "\u201C\u2068" + text + "\u2069\u201D";
}

// How the warning's sentence starts when it quotes a text: a mark that sets it left to right, then
// the quote.
inline QString sentenceQuoting(const QString &text)
{
    return QChar(0x200E) + quotedInWarning(text);
}

// A fresh, shown and active window for each test.
class ShownForm
{
public:
    ShownForm()
    {
        form.show();
        activated = QTest::qWaitForWindowActive(&form);
    }

    template<typename T> T *control(const char *name) const
    {
        return form.findChild<T *>(QLatin1String(name));
    }
    QLineEdit *text1() const { return control<QLineEdit>("Text1"); }
    QLineEdit *text2() const { return control<QLineEdit>("Text2"); }
    QPushButton *command1() const { return control<QPushButton>("Command1"); }
    QMessageBox *warning() const { return form.findChild<QMessageBox *>(); }

    void typeFrequency(const QString &text) const
    {
        text1()->setFocus();
        text1()->selectAll();
        if (text.isEmpty())
            QTest::keyClick(text1(), Qt::Key_Delete);
        for (const QChar c : text) {
            // As a keyboard of the script sends them: a key Qt has no name for, with its text.
            if (c.unicode() < 0x80)
                QTest::keyClick(text1(), c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, text1(), Qt::Key_unknown, QString(c), {});
        }
    }

    // Types the frequency and clicks Calculate, as a person does.
    void calculate(const QString &frequency) const
    {
        typeFrequency(frequency);
        QTest::mouseClick(command1(), Qt::LeftButton);
    }

    Form1 form;
    bool activated = false;
};

// Every suite reads numbers in one locale unless a test chooses another, and lays out left to
// right unless a test turns the window round.
inline void useTheSuitesLocale()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication::setLayoutDirection(Qt::LeftToRight);
}
