#pragma once
// Where a panel's controls lie in the main window: a panel whose controls are clipped or pushed out
// of the window fails here, with the control's place in the message.
#include <QRect>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

#include "toolkit/Control.h"

namespace journey {

inline QRect PlaceOf(const DuiLib::CControlUI* control) {
    const DuiLib::RECT r = control->GetPos();
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

inline std::string Describe(const QRect& r) {
    return std::to_string(r.left()) + "," + std::to_string(r.top()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// Every named, visible control of the panel lies inside the panel and the window. Controls of a
// hidden part are never laid out: their place is empty and they are skipped.
inline void ExpectPanelInWindow(DuiLib::CControlUI* panel, const QWidget& window) {
    const QRect bounds(QPoint(0, 0), window.size());
    panel->VisitTree([&](DuiLib::CControlUI* control) {
        if (control->IsVisible() && control != panel && control->GetName() != "" && !PlaceOf(control).isEmpty()) {
            EXPECT_TRUE(bounds.contains(PlaceOf(control)) && PlaceOf(panel).contains(PlaceOf(control)))
                << control->GetName() << " " << Describe(PlaceOf(control)) << " panel " << Describe(PlaceOf(panel));
        }
        return true;
    });
}

}  // namespace journey
