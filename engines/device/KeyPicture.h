#pragma once
// A container that draws the key caps inside it in its own paint pass: the caps stay controls for
// names, hit-testing, selection, labels and tooltips, but one pass paints every cap of a frame.
#include <QPoint>
#include <vector>

class QImage;
class QPainter;
namespace DuiLib { class CControlUI; }

class IKeyCap;

class IKeyPicture {
public:
    // The name under which GetInterface answers with the picture.
    static constexpr const char* kInterfaceName = "KeyPicture";
    virtual ~IKeyPicture() = default;
    // A cap's look changed (light, label, state): its rectangle is drawn again on the next pass.
    virtual void CapChanged(IKeyCap* cap) = 0;
    // The colour around the caps (0xAARRGGBB; 0 when the picture has no plain one).
    virtual unsigned long BackdropColour() const = 0;
    // The caps the user selected on the picture (by dragging over them), in tree order.
    virtual std::vector<DuiLib::CControlUI*> GetSelectedKeys() = 0;
    // Ends that selection.
    virtual void ClearSelection() = 0;
};

// What a picture asks of each cap in it.
class IKeyCap {
public:
    static constexpr const char* kInterfaceName = "KeyCap";
    virtual ~IKeyCap() = default;
    // The control the cap is.
    virtual DuiLib::CControlUI* CapControl() = 0;
    // Draws the cap at its position; the painter is in window coordinates.
    virtual void PaintCap(QPainter& painter) = 0;
    // Draws the cap straight into an image of the picture (premultiplied ARGB or RGB32, where the
    // window point `at.point` lies at pixel `at.pixel`, `at.ratio` pixels to a point). lightOnly: the
    // image holds the cap as this cap last drew it there and only its light may have changed. False
    // when the cap needs PaintCap instead.
    struct Placement {
        QPoint point;
        QPoint pixel;
        qreal ratio = 1;
    };
    virtual bool DrawCapInto(QImage& /*image*/, const Placement& /*at*/, bool /*lightOnly*/) { return false; }
    // Shows the cap's own widget only outside a picture (the picture takes its input then).
    virtual void SyncWidget() = 0;
};
