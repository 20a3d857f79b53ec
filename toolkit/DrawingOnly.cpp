#include "toolkit/DrawingOnly.h"

#include <QEvent>
#include <QObject>
#include <QSet>

namespace DuiLib {

namespace {
// Asked for every timer event and queued call of the application, so a set of pointers rather
// than a property looked up by name. Never destroyed: marked objects may outlive static data.
QSet<const QObject*>& Marked() {
    static auto* marked = new QSet<const QObject*>;
    return *marked;
}
}  // namespace

void MarkDrawingOnly(QObject* object) {
    if (!object || Marked().contains(object)) return;
    Marked().insert(object);
    QObject::connect(object, &QObject::destroyed, [object] { Marked().remove(object); });
}

bool IsDrawingOnly(const QObject* watched, const QEvent* event) {
    switch (event->type()) {
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
        return true;
    case QEvent::Timer:
    case QEvent::MetaCall:
        return Marked().contains(watched);
    default:
        return false;
    }
}

}  // namespace DuiLib
