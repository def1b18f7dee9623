// SPDX-License-Identifier: MIT
#include "form/Form1.h"
#include "version.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral(SKARVEL_NAME));
    QApplication::setApplicationVersion(QStringLiteral(SKARVEL_DISPLAY_VERSION));
    QApplication::setOrganizationName(QStringLiteral(SKARVEL_COMPANY));
    // Wayland desktops match the window to its menu entry by this id.
    QGuiApplication::setDesktopFileName(QStringLiteral(SKARVEL_APP_ID));

    Form1 window;
    window.show();
    return QApplication::exec();
}
