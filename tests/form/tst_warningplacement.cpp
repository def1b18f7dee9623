// SPDX-License-Identifier: MIT
// Where the warning goes: beside the window, hiding none of its controls.
#include "FormFixture.h"
#include <algorithm>
#include <ranges>

#include "form/WarningPlacement.h"

class TestWarningPlacement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void besideFrame_data();
    void besideFrame();
    void noSideHasRoom_data();
    void noSideHasRoom();
    void warningLeavesTheWindowInSight_data();
    void warningLeavesTheWindowInSight();
};

void TestWarningPlacement::initTestCase()
{
    useTheSuitesLocale();
}

void TestWarningPlacement::cleanup()
{
    useTheSuitesLocale();
}

void TestWarningPlacement::warningLeavesTheWindowInSight_data()
{
    QTest::addColumn<Qt::Corner>("corner"); // of the screen the window is in

    QTest::newRow("top left") << Qt::TopLeftCorner;
    QTest::newRow("top right") << Qt::TopRightCorner;
    QTest::newRow("bottom left") << Qt::BottomLeftCorner;
    QTest::newRow("bottom right") << Qt::BottomRightCorner;
}

void TestWarningPlacement::warningLeavesTheWindowInSight()
{
    QFETCH(Qt::Corner, corner);

    ShownForm shown;
    const QRect screen = shown.form.screen()->availableGeometry();
    QRect frame = shown.form.frameGeometry();
    const bool right = corner == Qt::TopRightCorner || corner == Qt::BottomRightCorner;
    const bool bottom = corner == Qt::BottomLeftCorner || corner == Qt::BottomRightCorner;
    frame.moveTo(right ? screen.right() + 1 - frame.width() : screen.left(),
                 bottom ? screen.bottom() + 1 - frame.height() : screen.top());
    shown.form.move(frame.topLeft());
    QTRY_COMPARE(shown.form.frameGeometry(), frame);

    shown.calculate("abc");
    QMessageBox *warning = shown.warning();
    QVERIFY(warning);
    QTRY_VERIFY(warning->isVisible());
    const QRect placed = warning->frameGeometry();
    QVERIFY2(!placed.intersects(frame), qPrintable(QDebug::toString(placed)));
    QVERIFY2(screen.contains(placed), qPrintable(QDebug::toString(placed)));

    // A longer message, in the box already up, still leaves the window in sight.
    shown.calculate(QString(40, 'x'));
    QTRY_VERIFY(!warning->frameGeometry().intersects(frame));
    QVERIFY(screen.contains(warning->frameGeometry()));

    // The window moved onto the warning takes it along, beside it again.
    const QRect over(warning->frameGeometry().topLeft(), frame.size());
    shown.form.move(screen.intersected(over).topLeft());
    QTRY_VERIFY2(!warning->frameGeometry().intersects(shown.form.frameGeometry()),
                 qPrintable(QDebug::toString(warning->frameGeometry())));
    QVERIFY(screen.contains(warning->frameGeometry()));
}

void TestWarningPlacement::besideFrame_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QPoint>("place");

    // A box of 300 x 120 on a screen of 1000 x 800: below, else right, above, left, each as near
    // the frame's corner as the screen allows.
    QTest::newRow("below") << QRect(100, 100, 240, 150) << QPoint(100, 250);
    QTest::newRow("below, moved in from the screen's right edge")
        << QRect(800, 100, 150, 150) << QPoint(700, 250);
    QTest::newRow("right, where below has no room")
        << QRect(100, 600, 240, 150) << QPoint(340, 600);
    QTest::newRow("above, where neither has") << QRect(700, 600, 300, 150) << QPoint(700, 480);
    QTest::newRow("left, where nothing else has") << QRect(400, 0, 600, 800) << QPoint(100, 0);
}

void TestWarningPlacement::besideFrame()
{
    QFETCH(QRect, frame);
    QFETCH(QPoint, place);

    QCOMPARE(WarningPlacement::besideFrame(frame, QSize(300, 120), QRect(0, 0, 1000, 800), {}),
             place);
}

void TestWarningPlacement::noSideHasRoom_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QSize>("size");

    QTest::newRow("small screen") << QRect(0, 0, 400, 300) << QRect(50, 50, 218, 146)
                                  << QSize(300, 150);
    QTest::newRow("window filling the screen")
        << QRect(0, 0, 640, 480) << QRect(0, 0, 640, 480) << QSize(300, 120);
    QTest::newRow("box wider than the screen")
        << QRect(0, 0, 320, 240) << QRect(10, 10, 218, 146) << QSize(400, 100);
    // Over the window, the box may hide the top label or the lower box: a label, not a box.
    QTest::newRow("a label or a box to hide")
        << QRect(0, -30, 330, 350) << QRect(10, 60, 218, 146) << QSize(320, 130);
}

// Where no side has room, the box stays on the screen as far as it fits, and hides none of the
// controls a user acts on where a place does not: the boxes and the button of the drawn layout.
void TestWarningPlacement::noSideHasRoom()
{
    QFETCH(QRect, screen);
    QFETCH(QRect, frame);
    QFETCH(QSize, size);

    const QPoint client = frame.topLeft() + QPoint(1, 30);
    std::vector<WarningPlacement::Control> controls;
    for (const auto &[left, top, width, height, acted] :
         {std::tuple(24, 8, 89, 17, false), std::tuple(24, 24, 89, 25, true),
          std::tuple(152, 16, 57, 25, true), std::tuple(24, 64, 121, 17, false),
          std::tuple(24, 80, 89, 25, true)})
        controls.push_back({QRect(client + QPoint(left, top), QSize(width, height)), acted});
    const QRect box(WarningPlacement::besideFrame(frame, size, screen, controls), size);
    if (size.width() <= screen.width())
        QVERIFY2(screen.contains(box), qPrintable(QString("%1,%2").arg(box.x()).arg(box.y())));
    // Some place on the screen hides none of them where the screen has room beside them.
    bool anyPlaceFree = false;
    for (int y = screen.top(); y + size.height() <= screen.bottom() + 1; y += 4) {
        for (int x = screen.left(); x + size.width() <= screen.right() + 1; x += 4) {
            const QRect place(QPoint(x, y), size);
            anyPlaceFree = anyPlaceFree
                || std::ranges::none_of(controls, [&](const WarningPlacement::Control &control) {
                               return control.takesInput && place.intersects(control.place);
                           });
        }
    }
    const bool hidesAny
        = std::ranges::any_of(controls, [&](const WarningPlacement::Control &control) {
              return control.takesInput && box.intersects(control.place);
          });
    QVERIFY(!anyPlaceFree || !hidesAny);
}

QTEST_MAIN(TestWarningPlacement)
#include "tst_warningplacement.moc"
