// SPDX-License-Identifier: MIT
// What a screen reader is told of the window beyond what Qt tells it: the window active and its
// focus when the reader connects after the window is up, and the announcements of a length and
// of a warning, as each Qt version can tell them.
#include "FormFixture.h"
#include "ReaderEvents.h"
#include "form/Accessibility.h"
#include <algorithm>

using ReaderEvents::Told;

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void lateReaderIsToldTheActiveWindow_data();
    void lateReaderIsToldTheActiveWindow();
    void announcementsReachTheReader_data();
    void announcementsReachTheReader();
    void statusBarKeepsTheLastLength();
};

namespace {

// What a reader hears said unasked: Qt 6.8 announces; before it, a notification shown in a status
// bar of the window, which the reader says as it shows.
QList<Told> announcements()
{
    QList<Told> said;
    for (const Told &event : ReaderEvents::told()) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        if (event.type == QAccessible::Announcement)
            said << event;
#else
        if (event.type == QAccessible::ObjectShow && event.role == QAccessible::Notification)
            said << event;
#endif
    }
    return said;
}

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
// The window's status bar, which only a reader meets, as the reader finds it among the window's
// children.
QAccessibleInterface *statusBarOf(QWidget *window)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(window);
    for (int i = 0; i < accessible->childCount(); ++i) {
        if (QAccessibleInterface *child = accessible->child(i);
            child && child->role() == QAccessible::StatusBar)
            return child;
    }
    return nullptr;
}
#endif

} // namespace

void TestAccessibility::initTestCase()
{
    useTheSuitesLocale();
    ReaderEvents::record();
}

void TestAccessibility::init()
{
    ReaderEvents::connectReader();
    ReaderEvents::forget();
}

void TestAccessibility::cleanup()
{
    useTheSuitesLocale();
    ReaderEvents::forget();
}

void TestAccessibility::lateReaderIsToldTheActiveWindow_data()
{
    QTest::addColumn<QString>("focused");

    QTest::newRow("focus on Calculate, as at start") << "Command1";
    QTest::newRow("focus in the frequency box") << "Text1";
}

// A reader that connects after the window is up is told, before anything else, that the window
// is active and where its focus is: else it says nothing of the window until the focus moves.
void TestAccessibility::lateReaderIsToldTheActiveWindow()
{
    QFETCH(QString, focused);

    ReaderEvents::disconnectReader();
    ShownForm shown;
    QVERIFY(shown.activated);
    shown.control<QWidget>(qPrintable(focused))->setFocus();
    QCoreApplication::processEvents();
    // Qt 6.8 hands its events on to a recorder whether a reader is connected or not.
    ReaderEvents::forget();

    ReaderEvents::connectReader();
    QTRY_VERIFY(ReaderEvents::told().size() >= 2);
    const QList<Told> told = ReaderEvents::told();
    const QString all = ReaderEvents::described(told);
    QCOMPARE(told.at(0).type, QAccessible::StateChanged);
    QCOMPARE(told.at(0).object, &shown.form);
    QVERIFY2(told.at(0).changed.active, qPrintable(all));
    QCOMPARE(told.at(1).type, QAccessible::Focus);
    QCOMPARE(told.at(1).object->objectName(), focused);
}

void TestAccessibility::announcementsReachTheReader_data()
{
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("assertive");
    QTest::addColumn<QString>("about");

    // The focus stays on Calculate: the length is said after what the reader is saying.
    QTest::newRow("a length") << "14"
                              << "33.42857142857143 feet" << false << "Text2";
    // The warning does not take the focus: its sentence is said at once.
    QTest::newRow("a warning") << "abc" << quotedInWarning("abc") + " is not a number" << true
                               << "Text1";
}

void TestAccessibility::announcementsReachTheReader()
{
    QFETCH(QString, frequency);
    QFETCH(QString, message);
    QFETCH(bool, assertive);
    QFETCH(QString, about);

    ShownForm shown;
    ReaderEvents::forget();
    shown.calculate(frequency);
    const QList<Told> said = announcements();
    QVERIFY2(said.size() == 1, qPrintable(ReaderEvents::described(ReaderEvents::told())));
    QVERIFY2(said.first().name.startsWith(message), qPrintable(said.first().name));
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QCOMPARE(said.first().assertive, assertive);
    QCOMPARE(said.first().object->objectName(), about);
#else
    // Before Qt 6.8 the notification is the window's, whichever box it is about.
    Q_UNUSED(assertive);
    Q_UNUSED(about);
    QAccessibleInterface *notice = QAccessible::queryAccessibleInterface(said.first().object);
    QVERIFY(notice && notice->parent());
    QCOMPARE(notice->parent()->role(), QAccessible::StatusBar);
    QCOMPARE(notice->parent()->parent()->object(), &shown.form);
#endif
}

// A reader that reads the status bar on a key finds there the last length, not a warning since.
void TestAccessibility::statusBarKeepsTheLastLength()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QSKIP("Qt 6.8 announces: the window has no status bar for a reader");
#else
    ShownForm shown;
    shown.calculate("14");
    shown.calculate("abc");
    QAccessibleInterface *bar = statusBarOf(&shown.form);
    QVERIFY(bar);
    QCOMPARE(bar->text(QAccessible::Name), "33.42857142857143 feet");
    shown.calculate("7");
    QCOMPARE(bar->text(QAccessible::Name), "66.85714285714286 feet");
#endif
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
