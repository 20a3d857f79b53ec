#pragma once
// A window opened over another takes its owner's scale: a new toolkit window starts at 96 DPI.
#include "toolkit/UIDefs.h"

namespace DuiLib {
class CPaintManagerUI;
}

// The DPI of the toolkit window hwnd; 96 when it has no paint manager.
int WindowDpi(DuiLib::HWND hwnd);

// Gives manager the DPI of owner (nothing changes when they already agree).
void TakeOwnerDpi(DuiLib::CPaintManagerUI& manager, DuiLib::HWND owner);
