// SPDX-License-Identifier: MIT
// The desktop's scheme as the window takes it: which GTK themes are dark, a KDE colour scheme's
// palette, and the palettes a preference gives.
#include "FormFixture.h"
#include "form/DesktopScheme.h"
#include "form/DesktopScheme_p.h"
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

// Works from single rules up to the whole: first the reading of a theme name and of a kdeglobals
// file, then the palette made for a preference, then the order in which recorded sources win, and
// last a call that has to find its answer in a made-up session. Most slots are pairs, a _data slot
// filling the table that its namesake fetches row by row. The application's palette is shared
// state: the tables and comparisons take it as the light starting point, so the test that replaces
// it must put it back before the next row runs.
class TestDesktopScheme : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void darkGtkThemes_data();
    void darkGtkThemes();
    void kdeSchemeGivesThePalette();
    void kdeFileWithoutColoursGivesNone();
    void preferencesGiveReadablePalettes_data();
    void preferencesGiveReadablePalettes();
    void sourcesInTheirOrder_data();
    void sourcesInTheirOrder();
    void gtkSettingsAreTaken_data();
    void gtkSettingsAreTaken();

private:
    // The palette from before the tests ran. gtkSettingsAreTaken restores it after a row, since a
    // dark palette left behind would become the next row's starting point.
    QPalette light;
};

// Gives Said a metatype, so that a table column can hold it and QFETCH can take it out again.
Q_DECLARE_METATYPE(DesktopScheme::Said)

void TestDesktopScheme::initTestCase()
{
    useTheSuitesLocale();
    light = QApplication::palette();
}

void TestDesktopScheme::darkGtkThemes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("dark");

    QTest::newRow("GTK_THEME's variant") << "Adwaita:dark" << true;
    QTest::newRow("a dark theme's name") << "Adwaita-dark" << true;
    QTest::newRow("another's, in capitals") << "Arc-Dark" << true;
    QTest::newRow("light") << "Adwaita" << false;
    QTest::newRow("a light variant") << "Adwaita:light" << false;
    // A plain search for "dark" would take this name as well; the word has to stand as a part of
    // its own, after a colon or a hyphen as in the rows above.
    QTest::newRow("dark inside a name") << "Darkling" << false;
    QTest::newRow("none") << "" << false;
}

void TestDesktopScheme::darkGtkThemes()
{
    QFETCH(QString, name);
    QFETCH(bool, dark);

    QCOMPARE(DesktopScheme::isDarkGtkTheme(name), dark);
}

// Breeze Dark as Plasma writes it into kdeglobals.
void TestDesktopScheme::kdeSchemeGivesThePalette()
{
    QTemporaryDir home;
    const QString path = home.filePath("kdeglobals");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The three main backgrounds differ (41, 20 and 32 in red), so a palette that mixed up Button,
    // View and Window would fail the comparisons below.
    file.write("[General]\nColorScheme=BreezeDark\n\n"
               "[Colors:Button]\nBackgroundNormal=41,44,48\nForegroundNormal=252,252,252\n\n"
               "[Colors:Selection]\nBackgroundNormal=61,174,233\nForegroundNormal=252,252,252\n\n"
               "[Colors:View]\nBackgroundNormal=20,22,24\nForegroundNormal=252,252,252\n\n"
               "[Colors:Window]\nBackgroundNormal=32,35,38\nForegroundNormal=252,252,252\n");
    // Writes out what QFile still buffers; kdePalette opens the file by its path and could
    // otherwise find it empty.
    file.close();

    const std::optional<QPalette> palette = DesktopScheme::kdePalette(path);
    // QVERIFY returns from the test on failure, so the optional is not dereferenced below when it
    // is empty.
    QVERIFY(palette);
    QCOMPARE(palette->color(QPalette::Window), QColor(32, 35, 38));
    QCOMPARE(palette->color(QPalette::WindowText), QColor(252, 252, 252));
    // The View group, the ground of lists and text fields, becomes Base and Text, while Window and
    // WindowText come from the Window group.
    QCOMPARE(palette->color(QPalette::Base), QColor(20, 22, 24));
    QCOMPARE(palette->color(QPalette::Text), QColor(252, 252, 252));
    QCOMPARE(palette->color(QPalette::Button), QColor(41, 44, 48));
    QCOMPARE(palette->color(QPalette::ButtonText), QColor(252, 252, 252));
    QCOMPARE(palette->color(QPalette::Highlight), QColor(61, 174, 233));
}

void TestDesktopScheme::kdeFileWithoutColoursGivesNone()
{
    QTemporaryDir home;
    const QString path = home.filePath("kdeglobals");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[General]\nColorScheme=BreezeDark\n");
    file.close();
    // Naming a scheme is not enough: with no colour groups in the file the result is empty, just
    // as for the file that does not exist.
    QVERIFY(!DesktopScheme::kdePalette(path));
    QVERIFY(!DesktopScheme::kdePalette(home.filePath("missing")));
}

void TestDesktopScheme::preferencesGiveReadablePalettes_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("highContrast");

    QTest::newRow("light") << false << false;
    QTest::newRow("dark") << true << false;
    QTest::newRow("high contrast") << false << true;
    QTest::newRow("dark high contrast") << true << true;
}

// Each palette is of the scheme asked for, with text that stands out from what it is drawn on:
// WCAG's 4.5 to 1 at the least, 7 to 1 in high contrast.
void TestDesktopScheme::preferencesGiveReadablePalettes()
{
    QFETCH(bool, dark);
    QFETCH(bool, highContrast);

    const QPalette light = QApplication::palette();
    const QPalette palette = DesktopScheme::paletteFor({dark, highContrast}, light);
    // Where the desktop asks for nothing, the palette is the platform's own, Qt's to choose.
    if (!dark && !highContrast) {
        QCOMPARE(palette, light);
        // The contrast limits below are not applied to the platform's palette, which this code
        // does not choose.
        return;
    }
    // Relative luminance, from 0 for black to 1 for white. The channels are made linear before
    // they are weighted: the grey 53, 53, 53 is 0.208 as stored but about 0.036 in light.
    const auto luminance = [](const QColor &colour) {
        const auto channel = [](double value) {
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF())
            + 0.0722 * channel(colour.blueF());
    };
    // Taking the larger value first makes the ratio the same for light on dark and dark on light.
    // White on black gives 1.05 / 0.05 = 21.
    const auto contrast = [&](QPalette::ColorRole fore, QPalette::ColorRole back) {
        const double a = luminance(palette.color(fore));
        const double b = luminance(palette.color(back));
        return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
    };
    // Checks both directions at once: a dark palette's window must lie below 0.2, and a light
    // one's must not.
    QCOMPARE(luminance(palette.color(QPalette::Window)) < 0.2, dark);
    const double least = highContrast ? 7.0 : 4.5;
    for (const auto &[fore, back] : {std::pair(QPalette::WindowText, QPalette::Window),
                                     std::pair(QPalette::Text, QPalette::Base),
                                     std::pair(QPalette::ButtonText, QPalette::Button)}) {
        QVERIFY2(contrast(fore, back) >= least,
                 qPrintable(QString("%1 on %2: %3").arg(fore).arg(back).arg(contrast(fore, back))));
    }
    // Selected text on its accent colour, as Qt's own light palette draws it: 3.7 to 1.
    QVERIFY(contrast(QPalette::HighlightedText, QPalette::Highlight) >= (highContrast ? 7.0 : 3.5));
}

void TestDesktopScheme::sourcesInTheirOrder_data()
{
    QTest::addColumn<DesktopScheme::Said>("said");
    QTest::addColumn<QColor>("window");

    const QColor light = QApplication::palette().color(QPalette::Window);
    const QColor dark(53, 53, 53);
    const QColor breeze(32, 35, 38);
    // Changing the window colour alone is enough, as the test compares no other role.
    QPalette kde = QApplication::palette();
    kde.setColor(QPalette::Window, breeze);
    using Said = DesktopScheme::Said;
    // What the sources said, each row setting what differs from nothing said.
    const auto said = [](const std::function<void(Said &)> &set) {
        // Starts from a fresh Said, so nothing carries over from one row to the next. The setter
        // runs before this returns, which is why the rows may capture kde by reference.
        Said sources;
        set(sources);
        return sources;
    };

    QTest::newRow("nothing said") << Said() << light;
    QTest::newRow("the portal prefers dark") << said([](Said &s) { s.colorScheme = 1; }) << dark;
    // A stated preference for light (2) is an answer, unlike no preference, so the search ends
    // there and GTK's dark setting is not used.
    QTest::newRow("the portal prefers light, over GTK's settings") << said([](Said &s) {
        s.colorScheme = 2;
        s.gtkSettingsDark = true;
    }) << light;
    QTest::newRow("the portal has no preference: GTK's settings")
        << said([](Said &s) { s.gtkSettingsDark = true; }) << dark;
    QTest::newRow("GTK_THEME over the portal") << said([](Said &s) {
        s.gtkTheme = "Adwaita";
        s.colorScheme = 1;
    }) << light;
    QTest::newRow("a dark GTK_THEME") << said([](Said &s) { s.gtkTheme = "Adwaita:dark"; }) << dark;
    QTest::newRow("KDE's own colours, whatever the portal says") << said([&](Said &s) {
        s.colorScheme = 2;
        s.kde = kde;
    }) << breeze;
    // High contrast replaces KDE's colours instead of adjusting them: the window is expected
    // black, not 32, 35, 38.
    QTest::newRow("the portal's high contrast, over KDE's") << said([&](Said &s) {
        s.contrast = 1;
        s.kde = kde;
    }) << QColor(Qt::black);
    QTest::newRow("GNOME's high contrast")
        << said([](Said &s) { s.gnomeHighContrast = true; }) << QColor(Qt::white);
}

void TestDesktopScheme::sourcesInTheirOrder()
{
    QFETCH(DesktopScheme::Said, said);
    QFETCH(QColor, window);

    // The answers are handed in ready-made, so the order of precedence is tested apart from how
    // the sources are asked.
    const QPalette palette = DesktopScheme::paletteFrom(said, QApplication::palette());
    QCOMPARE(palette.color(QPalette::Window), window);
}

void TestDesktopScheme::gtkSettingsAreTaken_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<bool>("dark");

    QTest::newRow("dark preferred") << "gtk-application-prefer-dark-theme=1" << true;
    QTest::newRow("dark preferred, as a word") << "gtk-application-prefer-dark-theme=true" << true;
    QTest::newRow("dark not preferred") << "gtk-application-prefer-dark-theme=0" << false;
    QTest::newRow("a dark theme") << "gtk-theme-name=Adwaita-dark" << true;
    QTest::newRow("a light theme") << "gtk-theme-name=Adwaita" << false;
}

// GTK's own settings, on a GNOME desktop that runs no portal, as the program reads them before
// its first paint: the application's palette dark where they ask for it.
void TestDesktopScheme::gtkSettingsAreTaken()
{
    QFETCH(QString, settings);
    QFETCH(bool, dark);
#ifdef Q_OS_WIN
    QSKIP("Windows gives its scheme through Qt itself");
#endif

    QTemporaryDir config;
    // QFile::open creates a file but not the folder it lies in.
    QVERIFY(QDir(config.path()).mkpath("gtk-3.0"));
    QFile file(config.filePath("gtk-3.0/settings.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(("[Settings]\n" + settings + "\n").toUtf8());
    file.close();
    // Sends the settings lookup to the temporary folder, empties GTK_THEME, which would outrank
    // the file, and gives a bus address where no portal can answer.
    const QList<std::pair<const char *, QByteArray>> session {
        {"XDG_CONFIG_HOME", config.path().toLocal8Bit()},
        {"XDG_CURRENT_DESKTOP", "GNOME"},
        {"GTK_THEME", ""},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"}};
    QList<std::optional<QByteArray>> before;
    for (const auto &[name, value] : session) {
        // An unset variable is kept apart from an empty one, so that it can be unset again and not
        // left behind as empty.
        before << (qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv(name, value);
    }
    // Runs on each way out, including the early return of a failing QVERIFY. It is declared after
    // session and before, so both still exist when it reads them.
    const auto restore = qScopeGuard([&] {
        for (qsizetype i = 0; i < session.size(); ++i) {
            if (before.at(i))
                qputenv(session.at(i).first, *before.at(i));
            else
                qunsetenv(session.at(i).first);
        }
        QApplication::setPalette(light);
    });

    QWidget window;
    // The environment has to be in place by now. No events are processed before the palette is
    // read below, so the palette must be set when this call returns.
    DesktopScheme::followAfterFirstFrame(&window);
    const int lightness = QApplication::palette().color(QPalette::Window).lightness();
    // Dark rows need a lightness in the lower half of 0 to 255; light rows must match the starting
    // palette's exactly, which shows that it was left alone.
    QVERIFY2(dark ? lightness < 128 : lightness == light.color(QPalette::Window).lightness(),
             qPrintable(QString("window lightness %1").arg(lightness)));
}

QTEST_MAIN(TestDesktopScheme)
#include "tst_desktopscheme.moc"
