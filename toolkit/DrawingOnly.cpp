#include "toolkit/DrawingOnly.h"

#include <QEvent>
#include <QObject>
#include <QVariant>

namespace DuiLib {

namespace {
constexpr char kDrawingOnlyProperty[] = "zorvDrawingOnly";
}

void MarkDrawingOnly(QObject* object) {
    if (object) object->setProperty(kDrawingOnlyProperty, true);
}

bool IsDrawingOnly(const QObject* watched, const QEvent* event) {
    switch (event->type()) {
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
        return true;
    case QEvent::Timer:
    case QEvent::MetaCall:
        return watched && watched->property(kDrawingOnlyProperty).toBool();
    case QEvent::DynamicPropertyChange:  // the mark itself
        return static_cast<const QDynamicPropertyChangeEvent*>(event)->propertyName() == kDrawingOnlyProperty;
    default:
        return false;
    }
}

}  // namespace DuiLib
