#pragma once
// The key picture's panel: dragging over it draws a rubber band, and releasing selects every
// key button (class "DeviceKeyButton", found by class name so that the panel does not depend on
// the device engines) whose rectangle touches the band and unselects the others, then raises
// "click_select_end". The selection is kept here; selected keys get an accent outline.
// It is also the key picture: the caps are drawn by one layer straight into the window's backing
// store, where a lighting frame redraws only the light of the caps that changed, at most once per
// displayed frame; the caps' tooltips are shown from here.
#include <QImage>
#include <QRegion>
#include <set>
#include <vector>

#include "engines/device/KeyPicture.h"
#include "toolkit/Container.h"

namespace DuiLib {

namespace detail {
struct LayerStore {
    const uchar* bits = nullptr;
    QSize size;
    qsizetype bytesPerLine = 0;
    int format = 0;
    QPoint origin;
    bool operator==(const LayerStore&) const = default;
};
class SelectionOverlay;
class PictureHost;
class CapLayer;
}

class CSelectPanelUI : public CVerticalLayoutUI, public IKeyPicture {
public:
    static constexpr const char* kClassName = "SelectPanel";
    static constexpr const char* kKeyButtonClass = "DeviceKeyButton";
    static constexpr const char* kSelectEndNotify = "click_select_end";

    CSelectPanelUI();
    ~CSelectPanelUI() override;
    std::string GetClass() const override;
    void* GetInterface(const std::string& name) override;

    bool IsDragging() const { return m_drag == Drag::Active; }
    // The band in window coordinates while a drag is active, empty otherwise.
    RECT GetSelectionRect() const { return IsDragging() ? m_rcSelection : RECT{}; }
    // Selection state of one key button of this panel.
    bool IsKeySelected(const CControlUI* key) const;
    void SetKeySelected(CControlUI* key, bool selected);
    // The selected key buttons in tree order.
    std::vector<CControlUI*> GetSelectedKeys() override;
    void ClearSelection() override;

    void DoEvent(TEventUI& event) override;
    void DoPaint(QPainter& painter, const RECT& rcPaint) override;
    void SetPos(RECT rc, bool needInvalidate = true) override;
    // IKeyPicture.
    void CapChanged(IKeyCap* cap) override;
    // The panel's colour where it has no image; with an image the caps have no plain backdrop.
    unsigned long BackdropColour() const override;
    // The tooltip of the key under a point (window coordinates), empty when none.
    std::string ToolTipAt(POINT pt);
    bool Remove(CControlUI* control, bool doNotDestroy = false) override;
    bool RemoveAt(int index, bool doNotDestroy = false) override;
    void RemoveAll() override;

protected:
    QWidget* CreateWidget() override;

private:
    friend class detail::SelectionOverlay;
    friend class detail::PictureHost;
    friend class detail::CapLayer;
    enum class Drag { None, Pending, Active };
    std::vector<CControlUI*> KeyButtons();
    void FinishSelection();
    // A plain click goes on to the key under the pointer, which lost the release to the panel.
    void ForwardClick(TEventUI& event);
    void ForgetRemoved();
    void RefreshOverlay();
    // The cap layer covers the caps where the panel paints every pixel itself (an opaque colour,
    // with or without an image over it); elsewhere (or with no caps) the panel's own pass paints
    // them.
    void PlaceCapLayer();
    bool CapLayerInUse() const;
    bool PaintsAllOf(const QRect& area) const;
    // Draws the layer's pass: the lights of the caps that changed, or all the pass covers.
    void PaintCapLayer(QPainter& painter, const QRegion& region);
    // The panel without its caps: drawn, or copied from the kept image of it.
    void DrawUnderCaps(QPainter& painter, const QRect& area);
    void RestoreUnderCap(QPainter& painter, const QRect& area);

    Drag m_drag = Drag::None;
    POINT m_ptAnchor;
    RECT m_rcSelection;
    std::set<const CControlUI*> m_selected;
    detail::SelectionOverlay* m_pOverlay = nullptr;
    QRegion m_paintRegion;  // what the pass being painted covers, in widget coordinates
    QRect m_pendingCaps;    // the caps changed since the last pass, in widget coordinates
    detail::CapLayer* m_pCapLayer = nullptr;
    QRect m_capArea;                       // the layer, in window coordinates
    qreal m_capRatio = 0;                  // the layer as last drawn: its pixel ratio,
    unsigned long m_capBackdrop = 0;       // the colour it was drawn on
    std::string m_capBkImage;              // and the image
    detail::LayerStore m_capStore;         // and where
    QImage m_underImage;                   // the panel without caps, kept when it has an image
    bool m_capStale = true;                // drawn again whole on the next pass
    QRegion m_askedLayer;                  // what the layer asked to repaint since its last pass
    bool m_overlaidLastPass = false;       // the selection was drawn over that pass
    std::vector<IKeyCap*> m_changedCaps;
    QRect m_pendingLayer;                  // the changed caps, in layer coordinates
};

}  // namespace DuiLib
