// SPDX-License-Identifier: MIT
// The bridge from the user's locale to the computing step's spelling of numbers.
#pragma once

#include "form/DipoleLength.h"

#include <QByteArray>
#include <QLocale>

#include <string_view>

// How the user's locale writes numbers, held for the length of one calculation.
class LocaleSpelling
{
public:
    explicit LocaleSpelling(const QLocale &locale,
                            QLocale::Language numbersLanguage = numbersLocale().language());

    [[nodiscard]] Dipole::NumberSpelling spelling() const;

    // The locale whose numbers the user reads and writes. On Linux, Qt gives the system locale
    // the numbers of the locale that LC_ALL, LC_NUMERIC or LANG names, the first of them that is
    // set, as the C library does, but the language of the one messages are in: an English
    // desktop with Austrian formats is English, and writes 1.296 for 1296.
    static QLocale numbersLocale();

    // The mark a locale's people group digits with, where numbers are read in a locale of this
    // language. Where the locale's data gives another than a point, but it writes a decimal
    // comma and the main locale of its language groups with a point, its people write 1.296 for
    // 1296 as well: Austria's German and Portugal's Portuguese have a no-break space in the
    // data, and points on price tags, in the press and in banks' statements, as Germany and
    // Brazil do.
    static QByteArray groupingMark(const QLocale &locale, QLocale::Language numbersLanguage);

    // The text of a UTF-8 byte array, as the computing step takes it: the spelling's marks and
    // the frequency's text.
    static std::string_view utf8View(const QByteArray &utf8)
    {
        return {utf8.constData(), static_cast<std::size_t>(utf8.size())};
    }

private:
    QByteArray m_separator;
    QByteArray m_minus;
    QByteArray m_group;
    char32_t m_zero;
};
