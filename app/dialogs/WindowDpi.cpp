/*
 * Finds a window's DPI through the paint manager that paints it and copies it to another manager.
 */
#include "app/dialogs/WindowDpi.h"

#include "toolkit/DPI.h"
#include "toolkit/PaintManager.h"

using namespace DuiLib;

int WindowDpi(HWND hwnd) {
    if (hwnd)
        for (const CPaintManagerUI* manager : CPaintManagerUI::GetPaintManagers())
            if (manager->GetPaintWindow() == hwnd) return manager->GetDPIObj()->GetDPI();
    // A null handle, or one with no paint manager, gives the base DPI.
    return CDPI::kBaseDPI;
}

void TakeOwnerDpi(CPaintManagerUI& manager, HWND owner) { manager.SetDPI(WindowDpi(owner)); }
