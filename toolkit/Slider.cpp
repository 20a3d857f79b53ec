/*
 * CSliderUI shows the progress control's value, range and step through a QSlider subclass and
 * reports the user's changes to the manager as notifications. CreateWidget connects valueChanged
 * and sliderReleased to OnUserValue, which clamps the value into m_nValue and sends a move
 * notification while the thumb is held down and a value notification otherwise. Values set from
 * code, through SetValue and ApplyWidgetState, reach the widget under a QSignalBlocker, so they
 * raise no notification. The widget sets aside one end of itself for the value text whenever
 * ShowsValue allows it, and a left click off the thumb moves the value to the click.
 */
#include "toolkit/Slider.h"

#include <QFontMetrics>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>
#include <cstdlib>

#include "toolkit/ControlHost.h"
#include "toolkit/ImageString.h"
#include "toolkit/PaintManager.h"
#include "toolkit/XmlNode.h"

namespace DuiLib {

using detail::SameNoCase;

namespace {

// A click on the track moves the thumb there, as the layouts' sliders expect.
class SliderWidget : public detail::ControlHost<QSlider> {
public:
    explicit SliderWidget(CSliderUI* owner) : ControlHost<QSlider>(owner, true) {}

    // Where the value is written: the end of the widget beyond the track (right, or bottom when
    // upright); empty when the slider does not show it.
    QRect ValueRect() const {
        // The cast holds because SliderWidget sits in an unnamed namespace and is built only by
        // CSliderUI::CreateWidget with that control as owner.
        const auto* owner = static_cast<const CSliderUI*>(m_owner);
        if (!owner || !owner->ShowsValue()) return {};
        const QFontMetrics metrics(font());
        // The text width of the wider bound is used so the rectangle does not change as the value
        // moves; with a range of -50..10, "-50" sets the width.
        const int widest = std::max(metrics.horizontalAdvance(QString::number(minimum())),
                                    metrics.horizontalAdvance(QString::number(maximum())));
        if (orientation() == Qt::Horizontal) {
            // For example, at 200 px wide with a widest text of 21 px and an average character of
            // 7 px, w = min(100, 28) = 28, giving x 172..199. The cap at half the width leaves the
            // track at least half.
            const int w = std::min(width() / 2, widest + metrics.averageCharWidth());
            return QRect(width() - w, 0, w, height());
        }
        // When upright, the text takes one line of height at the bottom, but never more than half
        // the widget.
        const int h = std::min(height() / 2, metrics.height());
        return QRect(0, height() - h, width(), h);
    }

protected:
    // The track and the thumb keep out of the value's place, for painting and for hits alike.
    void initStyleOption(QStyleOptionSlider* option) const override {
        // The base fills in the option first; only its rectangle is then shortened.
        ControlHost<QSlider>::initStyleOption(option);
        const QRect value = ValueRect();
        if (value.isEmpty()) return;
        // QRect::right() is inclusive, so left() - 1 ends the track one pixel before the text; in
        // the example above the track ends at 171.
        if (orientation() == Qt::Horizontal) option->rect.setRight(value.left() - 1);
        else option->rect.setBottom(value.top() - 1);
    }
    void paintEvent(QPaintEvent* e) override {
        // The base draws the shortened track and thumb first, and the number is drawn over the
        // space they left free.
        ControlHost<QSlider>::paintEvent(e);
        const QRect value = ValueRect();
        if (value.isEmpty()) return;
        QPainter painter(this);
        painter.setFont(font());
        // The disabled colour group greys the number together with a disabled slider.
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        // this->value() is needed because the local QRect named value hides the member function.
        painter.drawText(value, static_cast<int>(Qt::AlignRight | Qt::AlignVCenter), QString::number(this->value()));
    }
    void mousePressEvent(QMouseEvent* e) override {
        // Only a left press on an enabled slider that still has an owner jumps; every other press
        // goes straight to the base handler.
        if (e->button() == Qt::LeftButton && m_owner && isEnabled()) {
            QStyleOptionSlider option;
            initStyleOption(&option);
            // The handle is measured with the same shortened option that painting uses, so the hit
            // test matches what is drawn.
            const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
            // A press on the thumb itself is left to QSlider so that it starts an ordinary drag.
            if (!handle.contains(e->position().toPoint())) {
                const bool hor = orientation() == Qt::Horizontal;
                // The span is the distance the handle's leading edge can travel: the widget's
                // length less the handle's.
                const int span = hor ? width() - handle.width() : height() - handle.height();
                // Subtracting half the handle centres it on the pointer. For example, width 200
                // and handle 20 give span 180; a click at x = 110 gives pos 100, and with a range
                // of 0..90 that yields 100 * 90 / 180 = 50.
                const int pos = hor ? static_cast<int>(e->position().x()) - handle.width() / 2
                                    : static_cast<int>(e->position().y()) - handle.height() / 2;
                // The clamp keeps pos within 0..span. max(1, span) avoids a zero span when the
                // widget is no longer than the handle. Passing !hor makes upright sliders grow
                // toward the top.
                const int v = QStyle::sliderValueFromPosition(minimum(), maximum(), std::clamp(pos, 0, std::max(0, span)),
                                                              std::max(1, span), !hor);
                setValue(v);  // valueChanged reports it; the drag that may follow reports the rest
            }
        }
        // The base handler runs in every case; after a jump the thumb lies under the pointer, so
        // it can treat the press as a grab of the thumb.
        ControlHost<QSlider>::mousePressEvent(e);
    }
};

}  // namespace

CSliderUI::CSliderUI() = default;

std::string CSliderUI::GetClass() const { return "SliderUI"; }

void* CSliderUI::GetInterface(const std::string& name) {
    // The name is compared without regard to case; any other name is answered by the progress
    // control.
    return SameNoCase(name, "Slider") ? this : CProgressUI::GetInterface(name);
}

QWidget* CSliderUI::CreateWidget() {
    auto* slider = new SliderWidget(this);
    // Strong focus lets the arrow and page keys work after a tab or a click.
    slider->setFocusPolicy(Qt::StrongFocus);
    // valueChanged fires for drags, keys and track clicks alike; isSliderDown separates a drag,
    // which reports move notifications, from the others.
    QObject::connect(slider, &QSlider::valueChanged, [this, slider](int v) { OnUserValue(v, slider->isSliderDown()); });
    // On release the final value is reported once as a plain value change, even when it equals the
    // last value moved to, because during the drag only move notifications went out.
    QObject::connect(slider, &QSlider::sliderReleased, [this, slider] { OnUserValue(slider->value(), false); });
    return slider;
}

// The base applies its own state first; the slider's orientation, range, steps and value are then
// copied onto the widget.
void CSliderUI::ApplyWidgetState() {
    CProgressUI::ApplyWidgetState();
    auto* slider = static_cast<QSlider*>(m_pWidget.data());
    if (!slider) return;
    // The blocker keeps this copy of the control's own state from coming back through OnUserValue
    // as a user change.
    const QSignalBlocker block(slider);
    slider->setOrientation(m_bHorizontal ? Qt::Horizontal : Qt::Vertical);
    // The range is set before the value so the value is not clamped by the old range. For example,
    // going from 0..10 to 0..100 with value 50 would otherwise leave 10.
    slider->setRange(m_nMin, m_nMax);
    slider->setSingleStep(m_nStep);
    // The page step equals the single step, so Page Up and Page Down move exactly as far as the
    // arrow keys.
    slider->setPageStep(m_nStep);
    slider->setValue(m_nValue);
}

void CSliderUI::OnUserValue(int value, bool stillMoving) {
    const int old = m_nValue;
    // The stored value is updated even without a manager, and the clamp keeps it inside the
    // control's own range.
    m_nValue = std::clamp(value, m_nMin, m_nMax);
    if (!m_pManager) return;
    // The new value travels in wParam and the previous one in lParam, so a listener can see both.
    if (stillMoving) m_pManager->SendNotify(this, DUI_MSGTYPE_MOVEVALUECHANGED, static_cast<WPARAM>(m_nValue), old);
    else m_pManager->SendNotify(this, DUI_MSGTYPE_VALUECHANGED, static_cast<WPARAM>(m_nValue), old);
}

void CSliderUI::SetValue(int value) {
    // The base stores the value; the widget is then given m_nValue rather than the argument, so
    // both show the same number.
    CProgressUI::SetValue(value);
    if (auto* slider = static_cast<QSlider*>(m_pWidget.data())) {
        const QSignalBlocker block(slider);
        slider->setValue(m_nValue);
    }
}

void CSliderUI::SetChangeStep(int step) {
    // Steps below 1 become 1; this includes the 0 that atoi returns for text that is not a number.
    m_nStep = std::max(1, step);
    ApplyWidgetState();
}

// Only the border is painted here; the widget draws the track, thumb and number itself.
void CSliderUI::DoPaint(QPainter& painter, const RECT&) { PaintBorder(painter); }

bool CSliderUI::ShowsValue() const {
    if (!m_bShowValue) return false;
    // A layout that writes the value beside the slider itself keeps that one.
    return !m_pManager || !m_pManager->FindControl(GetName() + kValueLabelSuffix);
}

void CSliderUI::SetShowValue(bool show) {
    m_bShowValue = show;
    // The repaint redraws both the number and the track, whose length depends on ShowsValue.
    if (m_pWidget) m_pWidget->update();
}

void CSliderUI::SetAttribute(const std::string& name, const std::string& value) {
    // std::atoi gives 0 for text that is not a number, which SetChangeStep raises to 1.
    if (SameNoCase(name, "step")) SetChangeStep(std::atoi(value.c_str()));
    else if (SameNoCase(name, "showvalue")) SetShowValue(ParseBoolValue(value));
    else if (SameNoCase(name, "thumbimage") || SameNoCase(name, "thumbhotimage") || SameNoCase(name, "thumbpushedimage") ||
             SameNoCase(name, "thumbsize")) {
        // the skin draws the thumb
    } else {
        // Any other attribute may change the range, value or orientation in the base, so the
        // widget is brought up to date after each one.
        CProgressUI::SetAttribute(name, value);
        // The widget is synced again after each attribute so it matches the base's new state.
        ApplyWidgetState();
    }
}

}  // namespace DuiLib
