/*
 * Applies a skin to a window's "root" control and clears base-colour backgrounds below it so the
 * skin shows through.
 */
#include "app/skins/RootBackground.h"

#include "toolkit/Control.h"
#include "toolkit/PaintManager.h"

void PaintSkin(DuiLib::CPaintManagerUI& manager, const SkinChangedParam& skin) {
    DuiLib::CControlUI* root = manager.FindControl("root");
    if (!root) return;
    if (skin.isColour) {
        root->SetBkColor(skin.colour);
        root->SetBkImage("");
    } else {
        root->SetBkColor(0);
        root->SetBkImage(skin.image);
    }
    root->VisitTree([root](DuiLib::CControlUI* control) {
        // The root itself is skipped, so a colour skin equal to the base colour stays on it.
        if (control != root && control->GetBkColor() == kBaseSurfaceColour) control->SetBkColor(0);
        return true;
    });
    root->Invalidate();
}
