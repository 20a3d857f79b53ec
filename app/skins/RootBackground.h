#pragma once
// A window's side of a skin change: its "root" takes the announced colour or image.
#include "app/skins/SkinChangedParam.h"

namespace DuiLib {
class CPaintManagerUI;
}

// The surfaces of the device pages are painted in the dark skin's base colour; they let the
// root's skin show through instead of covering it.
inline constexpr DuiLib::DWORD kBaseSurfaceColour = 0xFF101217;

// A colour clears the image; an image clears the colour. Below the root, every control painted
// in kBaseSurfaceColour becomes transparent.
void PaintSkin(DuiLib::CPaintManagerUI& manager, const SkinChangedParam& skin);
