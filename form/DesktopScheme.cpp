// SPDX-License-Identifier: MIT
#include "form/DesktopScheme.h"
#include "form/DesktopScheme_p.h"

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#ifdef SKARVEL_DESKTOP_BUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#endif

namespace DesktopScheme {
namespace {

// Adwaita's dark colours, which GNOME and most GTK desktops draw dark windows in.
QPalette darkPalette()
{
    const QColor window(53, 53, 53);
    const QColor base(45, 45, 45);
    const QColor text(255, 255, 255);
    QPalette dark(text, window, window.lighter(130), window.darker(150), window.darker(120), text,
                  text, base, window);
    dark.setColor(QPalette::Highlight, QColor(53, 132, 228));
    dark.setColor(QPalette::HighlightedText, text);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::ToolTipBase, base);
    dark.setColor(QPalette::ToolTipText, text);
    dark.setColor(QPalette::PlaceholderText, QColor(140, 140, 140));
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, QColor(127, 127, 127));
    return dark;
}

// Black on white, or white on black: nothing between.
QPalette highContrastPalette(bool dark)
{
    const QColor back = dark ? Qt::black : Qt::white;
    const QColor fore = dark ? Qt::white : Qt::black;
    QPalette strong(fore, back, fore, fore, fore, fore, fore, back, back);
    strong.setColor(QPalette::Highlight, fore);
    strong.setColor(QPalette::HighlightedText, back);
    strong.setColor(QPalette::PlaceholderText, fore);
    return strong;
}

std::optional<QColor> kdeColour(const QSettings &scheme, const QString &group, const char *key)
{
    const QStringList parts
        = scheme.value(group + QLatin1Char('/') + QLatin1String(key)).toStringList();
    if (parts.size() < 3)
        return std::nullopt;
    return QColor(parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2).toInt());
}

#ifdef SKARVEL_DESKTOP_BUS
// On a Linux desktop: what its session says of its scheme.
bool onKde()
{
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP")
        .split(QLatin1Char(':'))
        .contains(QLatin1String("KDE"));
}

// GTK's own settings, for a GTK desktop that runs no portal.
bool gtkSettingsDark()
{
    const QString path = QStandardPaths::locate(QStandardPaths::GenericConfigLocation,
                                                QStringLiteral("gtk-3.0/settings.ini"));
    if (path.isEmpty())
        return false;
    const QSettings settings(path, QSettings::IniFormat);
    const QVariant prefersDark
        = settings.value(QStringLiteral("Settings/gtk-application-prefer-dark-theme"));
    return (prefersDark.isValid()
            && (prefersDark.toString() == QLatin1String("true") || prefersDark.toInt() == 1))
        || isDarkGtkTheme(settings.value(QStringLiteral("Settings/gtk-theme-name")).toString());
}

// What the desktop asks for, as far as it has said: the portal's answers, where one has come, over
// the desktop's own files.
class Follower : public QObject
{
    Q_OBJECT

public:
    explicit Follower(QObject *parent) : QObject(parent), light(QApplication::palette()) { }

    // Asks the portal, whose answers come by the event loop.
    void askPortal()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        bus.connect(portalService(), portalPath(), settingsInterface(),
                    QStringLiteral("SettingChanged"), this,
                    SLOT(settingChanged(QString, QString, QDBusVariant)));
        ask(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"));
        ask(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("contrast"));
        ask(QStringLiteral("org.gnome.desktop.a11y.interface"), QStringLiteral("high-contrast"));
    }

    // What the desktop's own files say, read again only when the desktop announces a change:
    // a portal's answer changes nothing in them.
    void readDesktopFiles()
    {
        said.gtkTheme = qEnvironmentVariable("GTK_THEME");
        said.kde.reset();
        if (onKde()) {
            const QString kdeglobals = QStandardPaths::locate(QStandardPaths::GenericConfigLocation,
                                                              QStringLiteral("kdeglobals"));
            if (!kdeglobals.isEmpty())
                said.kde = kdePalette(kdeglobals);
        }
        said.gtkSettingsDark = !said.kde && gtkSettingsDark();
    }

    // Gives the application the palette for what is known so far.
    void apply()
    {
        const QPalette wanted = paletteFrom(said, light);
        // A palette set anew repaints every window, even where nothing changes.
        if (wanted != QApplication::palette())
            QApplication::setPalette(wanted);
    }

private slots:
    void settingChanged(const QString &group, const QString &key, const QDBusVariant &value)
    {
        readDesktopFiles();
        take(group, key, value.variant());
    }

private:
    static QString portalService() { return QStringLiteral("org.freedesktop.portal.Desktop"); }
    static QString portalPath() { return QStringLiteral("/org/freedesktop/portal/desktop"); }
    static QString settingsInterface() { return QStringLiteral("org.freedesktop.portal.Settings"); }

    // Asked without waiting: the answer, or the error where no portal runs, comes by the event
    // loop. A portal that is not running is not started for it.
    void ask(const QString &group, const QString &key)
    {
        QDBusMessage read = QDBusMessage::createMethodCall(
            portalService(), portalPath(), settingsInterface(), QStringLiteral("Read"));
        read << group << key;
        read.setAutoStartService(false);
        auto *watcher
            = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(read), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, group, key] {
            const QDBusMessage reply = watcher->reply();
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                take(group, key, reply.arguments().constFirst());
            watcher->deleteLater();
        });
    }

    // The portal wraps a setting's value in a variant, and older portals wrap that in another.
    void take(const QString &group, const QString &key, QVariant value)
    {
        while (value.userType() == qMetaTypeId<QDBusVariant>())
            value = qvariant_cast<QDBusVariant>(value).variant();
        if (key == QLatin1String("color-scheme")) {
            said.colorScheme = value.toUInt();
        } else if (key == QLatin1String("contrast")) {
            said.contrast = value.toUInt();
        } else if (key == QLatin1String("high-contrast")
                   && group == QLatin1String("org.gnome.desktop.a11y.interface")) {
            said.gnomeHighContrast = value.toBool();
        } else {
            return;
        }
        apply();
    }

private:
    const QPalette light;
    // What the desktop's files and the portal's answers have said so far.
    Said said;
};

// Waits for the window's first paint, then has the follower ask the portal by the event loop,
// after what the first paint has queued.
class FirstFrame : public QObject
{
public:
    FirstFrame(QWidget *window, Follower *follower) : QObject(window), follower(follower)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, follower, &Follower::askPortal);
            deleteLater();
        }
        return false;
    }

private:
    Follower *follower;
};

#endif

} // namespace

void startWithoutDesktopTheme()
{
#ifdef SKARVEL_DESKTOP_BUS
    // The desktop's platform theme would load GTK or KDE Frameworks before the first frame and
    // double the start; what the window shows of the desktop, its colours, is taken once it is
    // drawn.
    QGuiApplication::setDesktopSettingsAware(false);
#endif
}

void followAfterFirstFrame(QWidget *window)
{
#ifdef SKARVEL_DESKTOP_BUS
    // What the desktop's own files say costs a few reads of small files, and is taken before the
    // first paint, so that a dark desktop's window is drawn dark from the first; the portal,
    // which answers over the bus, is asked once the window is up.
    auto *follower = new Follower(qApp);
    follower->readDesktopFiles();
    follower->apply();
    new FirstFrame(window, follower);
#else
    Q_UNUSED(window);
#endif
}

QPalette paletteFrom(const Said &said, const QPalette &light)
{
    const bool highContrast = said.contrast == 1 || said.gnomeHighContrast;
    if (said.kde && !highContrast)
        return *said.kde;
    // The portal's colour scheme: 1 prefers dark, 2 prefers light, 0 says nothing.
    bool dark
        = said.kde ? said.kde->color(QPalette::Window).lightness() < 128 : said.gtkSettingsDark;
    if (said.colorScheme == 1 || said.colorScheme == 2)
        dark = said.colorScheme == 1;
    // GTK_THEME is set for a session, or for one program, over everything the desktop says.
    if (!said.gtkTheme.isEmpty())
        dark = isDarkGtkTheme(said.gtkTheme);
    return paletteFor({dark, highContrast}, light);
}

QPalette paletteFor(const Preference &preference, const QPalette &light)
{
    if (preference.highContrast)
        return highContrastPalette(preference.dark);
    return preference.dark ? darkPalette() : light;
}

std::optional<QPalette> kdePalette(const QString &kdeglobals)
{
    if (!QFile::exists(kdeglobals))
        return std::nullopt;
    const QSettings scheme(kdeglobals, QSettings::IniFormat);
    const QString window = QStringLiteral("Colors:Window");
    const QString view = QStringLiteral("Colors:View");
    const QString button = QStringLiteral("Colors:Button");
    const QString selection = QStringLiteral("Colors:Selection");
    const auto windowBack = kdeColour(scheme, window, "BackgroundNormal");
    const auto windowFore = kdeColour(scheme, window, "ForegroundNormal");
    const auto viewBack = kdeColour(scheme, view, "BackgroundNormal");
    const auto viewFore = kdeColour(scheme, view, "ForegroundNormal");
    if (!windowBack || !windowFore || !viewBack || !viewFore)
        return std::nullopt;
    const QColor buttonBack = kdeColour(scheme, button, "BackgroundNormal").value_or(*windowBack);
    const QColor buttonFore = kdeColour(scheme, button, "ForegroundNormal").value_or(*windowFore);
    QPalette palette(*windowFore, buttonBack, buttonBack.lighter(130), buttonBack.darker(150),
                     buttonBack.darker(120), *viewFore, *windowFore, *viewBack, *windowBack);
    palette.setColor(QPalette::ButtonText, buttonFore);
    if (const auto highlight = kdeColour(scheme, selection, "BackgroundNormal"))
        palette.setColor(QPalette::Highlight, *highlight);
    if (const auto highlighted = kdeColour(scheme, selection, "ForegroundNormal"))
        palette.setColor(QPalette::HighlightedText, *highlighted);
    return palette;
}

bool isDarkGtkTheme(const QString &name)
{
    return name.endsWith(QLatin1String(":dark"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String("-dark"), Qt::CaseInsensitive);
}

} // namespace DesktopScheme

#include "DesktopScheme.moc"
