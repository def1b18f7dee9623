// SPDX-License-Identifier: MIT
#include "form/FocusSelections.h"

#include "form/CharacterOffsets.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QLineEdit>
#include <QList>
#include <QPointer>

#include <memory>

namespace {

// Stands between Qt's accessibility and the platform's bridge to readers: it keeps back the
// selection events of a box the focus is moving to or from, and passes the rest on.
class Quieter : public QObject
{
public:
    explicit Quieter(QObject *application) : QObject(application)
    {
        passOn = QAccessible::installUpdateHandler(&Quieter::tell);
    }
    ~Quieter() override { QAccessible::installUpdateHandler(passOn); }
    Q_DISABLE_COPY_MOVE(Quieter)

    static void watch(QObject *box)
    {
        if (instance)
            box->installEventFilter(instance);
    }

    static inline QPointer<Quieter> instance;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                moving << watched;
        }
        return false;
    }

private:
    static void tell(QAccessibleEvent *event)
    {
        if (instance && instance->keepsBack(event))
            return;
        std::unique_ptr<QAccessibleEvent> converted;
        if (const auto *box = qobject_cast<QLineEdit *>(event->object()))
            converted = CharacterOffsets::inCharacters(event, box->text());
        const QAccessible::UpdateHandler own = QAccessible::installUpdateHandler(passOn);
        QAccessible::updateAccessibility(converted ? converted.get() : event);
        QAccessible::installUpdateHandler(own);
    }

    // The focus event ends the move: what the selection does from then on is the user's.
    bool keepsBack(const QAccessibleEvent *event)
    {
        switch (event->type()) {
        case QAccessible::Focus:
            moving.clear();
            return false;
        case QAccessible::TextSelectionChanged:
        case QAccessible::TextCaretMoved:
            return moving.contains(event->object());
        default:
            return false;
        }
    }

    static inline QAccessible::UpdateHandler passOn = nullptr;
    QList<QPointer<QObject>> moving;
};

} // namespace

namespace FocusSelections {

void keepQuiet(QObject *application)
{
    if (!Quieter::instance)
        Quieter::instance = new Quieter(application);
}

void watch(QObject *box)
{
    Quieter::watch(box);
}

} // namespace FocusSelections
