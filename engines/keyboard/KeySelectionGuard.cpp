#include "engines/keyboard/KeySelectionGuard.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "toolkit/Control.h"
#include "toolkit/ControlHost.h"

using namespace DuiLib;

CKeySelectionGuard::CKeySelectionGuard(CControlUI* picture, std::function<bool(POINT)> keyAt, std::function<void()> clear)
    : picture_(picture), keyAt_(std::move(keyAt)), clear_(std::move(clear)) {
    // Esc reaches whichever widget has the focus, so the whole application is watched; the
    // picture's widget may also be built again (a new scale), which a filter on it would miss.
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

CKeySelectionGuard::~CKeySelectionGuard() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool CKeySelectionGuard::PictureShownInActiveWindow() const {
    if (!picture_->HasWidget() || !picture_->IsVisible()) return false;
    const QWidget* widget = picture_->GetWidget();
    return widget->isVisible() && widget->isActiveWindow();
}

bool CKeySelectionGuard::IsPicture(const QObject* object) const {
    return picture_->HasWidget() && object == picture_->GetWidget();
}

bool CKeySelectionGuard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && PictureShownInActiveWindow()) clear_();
        break;
    case QEvent::MouseButtonPress:
        if (IsPicture(watched) && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            pressed_ = true;
            moved_ = false;
        }
        break;
    case QEvent::MouseMove:
        // Any move with the button down makes the press a drag for the picture too.
        if (pressed_ && IsPicture(watched)) moved_ = true;
        break;
    case QEvent::MouseButtonRelease:
        if (pressed_ && IsPicture(watched) && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            pressed_ = false;
            if (!moved_ && !keyAt_(detail::WindowPointOf(picture_, static_cast<QMouseEvent*>(event)->position()))) clear_();
        }
        break;
    default:
        break;
    }
    return false;
}
