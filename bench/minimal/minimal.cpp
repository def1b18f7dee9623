// SPDX-License-Identifier: MIT
// The toolkit's own floor for start-up benchmarks: the smallest Qt Widgets window with text in
// it, one label, built with the same flags as the program. What Skarvel takes beyond this is
// its own; the rest is Qt's.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Frequency MHz"));
    label.setWindowTitle(QStringLiteral("minimal Qt"));
    label.resize(218, 116);
    label.show();
    return QApplication::exec();
}
