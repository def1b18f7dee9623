// SPDX-License-Identifier: MIT
#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;

// The calculator's one window: a frequency box, a result box, their labels and the Calculate
// button, each at its drawn place in a window of the drawn size.
class Form1 : public QWidget
{
    Q_OBJECT

public:
    explicit Form1(QWidget *parent = nullptr);

private:
    void createControls();
    void placeControls();
    void fitCaptions();
    void chainFocus();
    void Command1_Click();
    void announceLength();
    void refuseCutInsertions(QLineEdit *box, const QString &name);
    void showWarning(const QString &text, QLineEdit *about, bool selectForRetyping);
    void closeWarning();
    void returnFromWarning();

    QLabel *Label1 = nullptr;
    QLineEdit *Text1 = nullptr;
    QPushButton *Command1 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *Text2 = nullptr;
    QPointer<QMessageBox> warning;
    QLineEdit *warningAbout = nullptr;
    bool warningSelects = false;
};
