// SPDX-License-Identifier: MIT
// A long session at the window: many clicks with good and bad frequencies, each warning
// dismissed as a user would. The memory the program holds must stay flat; valgrind runs the
// shorter session and looks for leaks.
#include "form/Form1.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPixmapCache>
#include <QPushButton>
#include <QTest>

#include <malloc.h>

namespace {

// The heap the program holds, less what Qt's pixmap cache keeps. That cache is bounded
// (QPixmapCache::cacheLimit(), 10 MiB) and kept on purpose; from Qt 6.8 each warning's icon is a
// new entry in it, so the cache grows over the first thousand warnings and then stays at its
// bound. A user notices growth that goes on, which this measures: the resident size would also
// count the cache's filling, and freed memory that the allocator keeps for reuse.
std::size_t heapInUse()
{
    QPixmapCache::clear();
    return mallinfo2().uordblks;
}

class Session
{
public:
    Session()
    {
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }

    void click(int times)
    {
        static const QStringList frequencies {"14", "abc", "7.074",  "0",   "146.52",
                                              "",   "-7",  "1e-310", "3.5", "Text1"};
        auto *text1 = form.findChild<QLineEdit *>("Text1");
        auto *command1 = form.findChild<QPushButton *>("Command1");
        for (int i = 0; i < times; ++i, ++clicks) {
            text1->setText(frequencies.at(clicks % frequencies.size()));
            QTest::mouseClick(command1, Qt::LeftButton);
            if (auto *warning = form.findChild<QMessageBox *>())
                warning->button(QMessageBox::Ok)->click();
            // Run what the event loop would between two clicks: window-system events queue up
            // otherwise, and the dismissed box deletes itself only later.
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    Form1 form;
    qsizetype clicks = 0;
};

} // namespace

class TestStability : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void memoryStaysFlat();
    void clicksForLeakCheck();
};

void TestStability::initTestCase()
{
    // The session's last length is compared as text, which the locale spells.
    QLocale::setDefault(QLocale::c());
}

void TestStability::memoryStaysFlat()
{
#ifdef __SANITIZE_ADDRESS__
    QSKIP("AddressSanitizer allocates in its own way, so the C library's heap means nothing "
          "here; LeakSanitizer and valgrind check for leaks instead");
#endif
    Session session;
    session.click(100);
    const std::size_t warmedUp = heapInUse();
    session.click(9900);
    const auto grown = static_cast<qint64>(heapInUse()) - static_cast<qint64>(warmedUp);
    QVERIFY2(grown < 1024 * 1024, qPrintable(QString("grew by %1 KiB").arg(grown / 1024)));
}

// Short enough for valgrind; the leak check itself is valgrind's.
void TestStability::clicksForLeakCheck()
{
    Session session;
    session.click(200);
    QCOMPARE(session.form.findChild<QLineEdit *>("Text2")->text(), "133.71428571428572");
}

QTEST_MAIN(TestStability)
#include "tst_stability.moc"
