// SPDX-License-Identifier: MIT
#include "StartFailure.h"
#include "form/DesktopScheme.h"
#include "form/Form1.h"
#include "version.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    StartFailure::holdPlatformMessages();
    DesktopScheme::startWithoutDesktopTheme();
    QApplication app(argc, argv);
    StartFailure::platformStarted();
    QApplication::setApplicationName(QStringLiteral(SKARVEL_NAME));
    QApplication::setApplicationVersion(QStringLiteral(SKARVEL_DISPLAY_VERSION));
    QApplication::setOrganizationName(QStringLiteral(SKARVEL_COMPANY));
    // Wayland desktops match the window to its menu entry by this id.
    QGuiApplication::setDesktopFileName(QStringLiteral(SKARVEL_APP_ID));

    // The empty window goes on the screen first: the desktop maps it while its controls are
    // made and their fonts loaded.
    Form1 window(Form1::Controls::AfterFirstPaint);
    window.show();
    DesktopScheme::followAfterFirstFrame(&window);
    return QApplication::exec();
}
