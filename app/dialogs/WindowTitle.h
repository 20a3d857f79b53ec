#pragma once
// The title the window manager shows for a toolkit window: a language text, set again on every
// language change. The name the window was created with (the one other programs address it by)
// is not touched.
#include <string>

namespace DuiLib {
class CWindowWnd;
}

void SetWindowTitleKey(DuiLib::CWindowWnd& window, const std::string& textKey);
// Every window with a title key takes its text in the current language.
void RefreshWindowTitles();
