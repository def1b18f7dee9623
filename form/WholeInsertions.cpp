// SPDX-License-Identifier: MIT
#include "form/WholeInsertions.h"

QValidator::State WholeInsertions::validate(QString &text, int & /*position*/) const
{
    if (text.size() <= capacity)
        return Acceptable;
    // The parent is the queued call's context: if it is destroyed first, the report is dropped.
    QMetaObject::invokeMethod(parent(), m_refused, Qt::QueuedConnection);
    return Invalid;
}
