/*
 * Keeps the current skin and paints it on every skinned paint manager: all of them when the
 * painter is made or the skin changes, and a single window's when its host widget is shown. An
 * application-wide event filter catches the show events; the painter attaches to the skin observer
 * for changes and detaches, with the filter, when destroyed.
 */
#include "app/skins/SkinPainter.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include "app/skins/RootBackground.h"
#include "toolkit/PaintManager.h"

namespace {

// Windows with a look of their own: the chooser shows the skins, menus are small pop-ups.
bool IsSkinned(const DuiLib::CPaintManagerUI& manager) {
    // Matched on the paint manager's name, which the chooser sets from its window class name.
    return manager.GetName() != "UISkinFrame" && manager.GetName() != "MenuWnd";
}

class ShowWatch : public QObject {
public:
    explicit ShowWatch(const CSkinPainter& painter) : m_painter(painter) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only top-level widgets are windows of their own; shown child widgets are ignored.
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            m_painter.PaintWindowOf(watched);
        return QObject::eventFilter(watched, event);
    }

private:
    const CSkinPainter& m_painter;
};

}  // namespace

CSkinPainter::CSkinPainter(SkinChangedParam initial) : m_current(std::move(initial)) {
    TheSkinObserver().AttachReceiver(this);
    m_showWatch = std::make_unique<ShowWatch>(*this);
    if (qApp) qApp->installEventFilter(m_showWatch.get());
    PaintAll();
}

CSkinPainter::~CSkinPainter() {
    if (qApp) qApp->removeEventFilter(m_showWatch.get());
    TheSkinObserver().DetachReceiver(this);
}

int CSkinPainter::OnChange(const SkinChangedParam& param) {
    m_current = param;
    PaintAll();
    return 1;
}

void CSkinPainter::PaintWindowOf(const QObject* host) const {
    for (DuiLib::CPaintManagerUI* manager : DuiLib::CPaintManagerUI::GetPaintManagers())
        if (manager->GetHostWidget() == host && IsSkinned(*manager)) PaintSkin(*manager, m_current);
}

void CSkinPainter::PaintAll() const {
    for (DuiLib::CPaintManagerUI* manager : DuiLib::CPaintManagerUI::GetPaintManagers())
        if (IsSkinned(*manager)) PaintSkin(*manager, m_current);
}
