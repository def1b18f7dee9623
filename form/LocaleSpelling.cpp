// SPDX-License-Identifier: MIT
#include "form/LocaleSpelling.h"

#include <QString>

// Turns a locale's number marks into UTF-8 bytes at construction, then lends them out as one
// spelling.
QLocale LocaleSpelling::numbersLocale()
{
    const QLocale locale;
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // A default locale other than the system's is returned as it is, whatever the environment
    // says.
    if (locale == QLocale::system()) {
        for (const char *variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
            const QString name = qEnvironmentVariable(variable);
            if (!name.isEmpty())
                return QLocale(name);
        }
    }
#endif
    return locale;
}

QByteArray LocaleSpelling::groupingMark(const QLocale &locale, QLocale::Language numbersLanguage)
{
    const QString point = QStringLiteral(".");
    // A locale with a decimal point fails the comma test, so this branch never gives the point
    // both roles.
    if (locale.groupSeparator() != point && locale.decimalPoint() == QStringLiteral(",")
        && QLocale(numbersLanguage).groupSeparator() == point)
        return point.toUtf8();
    return locale.groupSeparator().toUtf8();
}

// Read as UCS-4, a zero stored as a surrogate pair stays one character.
LocaleSpelling::LocaleSpelling(const QLocale &locale, QLocale::Language numbersLanguage)
    : m_separator(locale.decimalPoint().toUtf8()), m_minus(locale.negativeSign().toUtf8()),
      m_group(groupingMark(locale, numbersLanguage)),
      m_zero(locale.zeroDigit().toUcs4().value(0, U'0'))
{ }

Dipole::NumberSpelling LocaleSpelling::spelling() const
{
    // These views borrow the member arrays, so this object must outlive them.
    return {utf8View(m_separator), utf8View(m_minus), m_zero, utf8View(m_group)};
}
