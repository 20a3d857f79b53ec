#pragma once
// The chosen skin on every window of the program: the windows open when it changes, and each
// window as it is shown later (child windows, the main window's first showing). The chooser and
// menus keep their own look. Starts from the choice saved in "main.ini".
#include <memory>

#include "app/skins/SkinObserver.h"

class QObject;

class CSkinPainter : public SkinReceiver {
public:
    // Attaches itself to TheSkinObserver() and paints every open window with the initial skin.
    explicit CSkinPainter(SkinChangedParam initial);
    ~CSkinPainter() override;
    CSkinPainter(const CSkinPainter&) = delete;
    CSkinPainter& operator=(const CSkinPainter&) = delete;

    int OnChange(const SkinChangedParam& param) override;
    const SkinChangedParam& Current() const { return m_current; }
    // Paints the window whose host widget this is, if it is a skinned toolkit window.
    void PaintWindowOf(const QObject* host) const;

private:
    void PaintAll() const;

    SkinChangedParam m_current;
    std::unique_ptr<QObject> m_showWatch;
};
