// SPDX-License-Identifier: MIT
// The bridge from the user's locale to the computing step: where a point may group digits.
#include "FormFixture.h"

#include "form/LocaleSpelling.h"

class TestLocaleSpelling : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void groupingMark_data();
    void groupingMark();
    void numbersLocaleFollowsTheVariablesOfNumbers_data();
    void numbersLocaleFollowsTheVariablesOfNumbers();
    void pointThatMayGroupAsksWhich_data();
    void pointThatMayGroupAsksWhich();
};

void TestLocaleSpelling::initTestCase()
{
    useTheSuitesLocale();
}

void TestLocaleSpelling::cleanup()
{
    useTheSuitesLocale();
}

void TestLocaleSpelling::pointThatMayGroupAsksWhich_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<bool>("asks");

    for (const char *name :
         {"de_DE", "it_IT", "es_ES", "pt_BR", "nl_NL", "da_DK", "tr_TR", "id_ID"})
        QTest::newRow(name) << QLocale(QLatin1String(name)) << true;
    // Their data groups with a no-break space; their people, with a point too.
    for (const char *name : {"de_AT", "pt_PT"})
        QTest::newRow(name) << QLocale(QLatin1String(name)) << true;
    for (const char *name : {"fr_FR", "sv_SE", "de_CH", "en_US"})
        QTest::newRow(name) << QLocale(QLatin1String(name)) << false;
}

// Where the locale's people group digits with a point, "1.296" is 1296 to some and 1.296 to
// others: no length, and a warning with both readings in the locale's spelling. Elsewhere it is
// 1.296.
void TestLocaleSpelling::pointThatMayGroupAsksWhich()
{
    QFETCH(QLocale, locale);
    QFETCH(bool, asks);

    QLocale::setDefault(locale);
    ShownForm shown;
    shown.calculate("1.296");
    if (!asks) {
        QVERIFY(!shown.warning());
        QCOMPARE(shown.text2()->text(), locale.toString(468 / 1.296, 'f', 13));
        return;
    }
    QVERIFY(shown.warning());
    QCOMPARE(shown.text2()->text(), "Text2");
    const QString readings
        = QString("could be \u2068%1\u2069 or \u2068%2\u2069 MHz")
              .arg(locale.toString(1.296), locale.toString(1296).remove(locale.groupSeparator()));
    QVERIFY2(shown.warning()->text().contains(readings), qPrintable(shown.warning()->text()));
}

void TestLocaleSpelling::groupingMark_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("mark");

    for (const char *name : {"de_DE", "it_IT", "pt_BR", "nl_NL"})
        QTest::newRow(name) << QLocale(QLatin1String(name)) << ".";
    // Their data groups with a no-break space; their people, with a point too.
    for (const char *name : {"de_AT", "pt_PT"})
        QTest::newRow(name) << QLocale(QLatin1String(name)) << ".";
    // Their own marks, which no one takes for a decimal point.
    for (const char *name : {"fr_FR", "sv_SE", "de_CH", "en_US"}) {
        const QLocale locale {QLatin1String(name)};
        QTest::newRow(name) << locale << locale.groupSeparator();
    }
}

// The mark the computing step takes for a doubt, where numbers are read in the locale's own
// language.
void TestLocaleSpelling::groupingMark()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, mark);

    QCOMPARE(QString::fromUtf8(LocaleSpelling::groupingMark(locale, locale.language())), mark);
}

void TestLocaleSpelling::numbersLocaleFollowsTheVariablesOfNumbers_data()
{
    QTest::addColumn<QString>("all");
    QTest::addColumn<QString>("numeric");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("numbers");

    QTest::newRow("LANG alone") << ""
                                << ""
                                << "de_AT.UTF-8"
                                << "de_AT";
    QTest::newRow("LC_NUMERIC over LANG") << ""
                                          << "de_AT.UTF-8"
                                          << "en_US.UTF-8"
                                          << "de_AT";
    QTest::newRow("LC_NUMERIC over LANG, the other way") << ""
                                                         << "fr_FR.UTF-8"
                                                         << "de_DE.UTF-8"
                                                         << "fr_FR";
    QTest::newRow("LC_ALL over both") << "en_US.UTF-8"
                                      << "de_AT.UTF-8"
                                      << "de_AT.UTF-8"
                                      << "en_US";
}

// Qt reads the system locale's numbers from LC_ALL, LC_NUMERIC or LANG, the first that is set;
// so does the doubt about a point, and not from the language of the messages.
void TestLocaleSpelling::numbersLocaleFollowsTheVariablesOfNumbers()
{
    QFETCH(QString, all);
    QFETCH(QString, numeric);
    QFETCH(QString, lang);
    QFETCH(QString, numbers);

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QByteArray saved[] = {qgetenv("LC_ALL"), qgetenv("LC_NUMERIC"), qgetenv("LANG")};
    const char *names[] = {"LC_ALL", "LC_NUMERIC", "LANG"};
    const QString values[] = {all, numeric, lang};
    for (int i = 0; i < 3; ++i)
        qputenv(names[i], values[i].toUtf8());
    QLocale::setDefault(QLocale::system());
    const QString name = LocaleSpelling::numbersLocale().name();
    for (int i = 0; i < 3; ++i)
        qputenv(names[i], saved[i]);
    QCOMPARE(name, numbers);
#else
    Q_UNUSED(all);
    Q_UNUSED(numeric);
    Q_UNUSED(lang);
    Q_UNUSED(numbers);
    QSKIP("The system locale comes from the environment on Linux alone");
#endif
}

QTEST_MAIN(TestLocaleSpelling)
#include "tst_localespelling.moc"
