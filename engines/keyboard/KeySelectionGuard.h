#pragma once
// Ends the key selection of a keyboard page's picture the way users expect it to end: Esc in the
// window, or a plain click on the picture where there is no key. (A drag over empty space already
// selects nothing; the page itself clears the selection on a tab or profile change.)
#include <QObject>
#include <QPoint>
#include <functional>

#include "toolkit/UIDefs.h"

namespace DuiLib { class CControlUI; }

class CKeySelectionGuard : public QObject {
public:
    // picture: the control showing the keys; keyAt: whether a key lies under a window point;
    // clear: ends the selection.
    CKeySelectionGuard(DuiLib::CControlUI* picture, std::function<bool(DuiLib::POINT)> keyAt,
                       std::function<void()> clear);
    ~CKeySelectionGuard() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool PictureShownInActiveWindow() const;
    bool IsPicture(const QObject* object) const;

    DuiLib::CControlUI* picture_;
    std::function<bool(DuiLib::POINT)> keyAt_;
    std::function<void()> clear_;
    bool pressed_ = false;
    bool moved_ = false;
};
