// SPDX-License-Identifier: MIT
// The warning's sentences: why there is no length, with the user's text quoted as the box shows
// it.
#pragma once

#include "form/DipoleLength.h"

#include <QCoreApplication>
#include <QString>

class WarningText
{
    Q_DECLARE_TR_FUNCTIONS(WarningText)

public:
    // Why the computing step gave no length for the text.
    static QString explanation(const Dipole::Length &length, const QString &frequencyText,
                               const Dipole::NumberSpelling &spelling);

    // Why a number is not calculated when the box does not draw it as it is read: an override
    // before 41 shows as 14, and would give the length for 41.
    static QString misdrawn(const QString &frequencyText);

    // Why an edit of the box named was refused: it would not fit whole.
    static QString overfilled(const QString &box, int capacity);

    // A text set in a sentence so that it keeps its own direction there and lends none to the
    // sentence.
    static QString isolated(const QString &text);

private:
    static QStringList eachKindOnce(const QStringList &characters);
};
