// SPDX-License-Identifier: MIT
#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>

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
    // When the window makes its controls. Making them loads the window's fonts, which an empty
    // window does not need: the program makes them once the window is first painted, so that
    // the desktop maps the window without waiting for the fonts.
    enum class Controls : std::uint8_t { AtOnce, AfterFirstPaint };

    explicit Form1(QWidget *parent = nullptr);
    explicit Form1(Controls made, QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void makeControls();
    void createControls();
    void placeControls();
    void fitCaptions();
    void chainFocus();
    void fillBoxes();
    void Command1_Click();
    void announceLength();
    void refuseCutInsertions(QLineEdit *box, const QString &name);
    void showWarning(const QString &text, QLineEdit *about, bool selectForRetyping);
    void closeWarning();
    void closeWarningByKey();
    void returnFromWarning();

    QLabel *Label1 = nullptr;
    QLineEdit *Text1 = nullptr;
    QPushButton *Command1 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *Text2 = nullptr;
    QPointer<QMessageBox> warning;
    QLineEdit *warningAbout = nullptr;
    bool warningSelects = false;
    bool controlsAwaitFirstPaint = false;
};
