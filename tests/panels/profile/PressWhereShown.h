#pragma once
// A press and release of the left button in the middle of a control as it is on screen, on
// whichever widget is there; the caller then lets the window act on it.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "toolkit/Control.h"

inline void PressWhereShown(DuiLib::CControlUI* control) {
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->IsVisible() && control->IsEnabled()) << control->GetName();
    QWidget* widget = control->GetWidget();
    ASSERT_NE(widget, nullptr) << control->GetName();
    QWidget* top = widget->window();
    const QPoint point = widget->mapTo(top, widget->rect().center());
    QWidget* target = top->childAt(point);
    if (!target) target = top;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(top, point));
}
