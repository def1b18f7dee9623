// SPDX-License-Identifier: MIT
#pragma once

#include <QLineEdit>

// The result box: an ordinary line edit, but that a length wider than the box is drawn shortened
// while the box does not have the focus, with the part that tells its size kept in sight:
// "6.68571…e-07", not "6.6857142857142" read as six and a half feet. The box still holds the
// whole text, which its tooltip shows, a screen reader reads and a copy takes; in the box, with
// the focus, it is edited as typed.
class ResultBox : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QRect textLine() const;
    [[nodiscard]] QString shownText() const;
};
