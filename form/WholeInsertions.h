// SPDX-License-Identifier: MIT
// The guard that refuses an insertion a box could hold only cut short.
#pragma once

#include <QValidator>

#include <functional>
#include <utility>

class WholeInsertions : public QValidator
{
public:
    // A box holds as many characters as a line edit usually does. A line edit cuts an insertion
    // to what fits and says nothing, so a paste of "14.2", 32,766 zeros and "e3" would leave
    // 14.2 MHz in the box. The box is given room for one character more instead, and a text
    // that uses it is refused: the edit is undone whole and the refusal reported, so nothing is
    // ever cut.
    static constexpr int capacity = 32767;

    WholeInsertions(std::function<void()> refused, QObject *parent)
        : QValidator(parent), m_refused(std::move(refused))
    { }

    // The refusal is reported once the edit has been undone, not from inside it.
    State validate(QString &text, int &position) const override;

private:
    std::function<void()> m_refused;
};
