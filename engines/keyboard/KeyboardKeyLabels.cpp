// Key labels: the name of each key's assignment code, shown on its key cap.
#include <algorithm>
#include <cctype>

#include "engines/device/DeviceKeyButton.h"
#include "engines/device/AssignmentNames.h"
#include "engines/keyboard/TorvanelKeyboardDevice.h"

namespace {

// False for strings of different lengths; otherwise bytes are compared after lower-casing each as
// unsigned.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y)); });
}

}  // namespace

// Localised hands the key back unchanged when there is no translation, so getting the key itself
// means there is no short form, and the result is empty.
std::string CTorvanelKeyboardDevice::ShortLegend(const std::string& nameKey) {
    // Names too long for a small cap have a short form under the name's key plus this suffix.
    const std::string key = nameKey + "_short";
    const std::string text = Localised(key);
    return text == key ? std::string{} : text;
}

std::string CTorvanelKeyboardDevice::LabelForCode(const KeyAssignment& code) const {
    return AssignmentNameKey(code, macroNames_);
}

// The cap shows the key's own factory name, not its assignment. The assignment layer is shown only
// when the assignment's label differs from that name ignoring case, so an A key assigned A hides
// it and one assigned B shows it. Keys past the factory rows have no own name, so their layer is
// always shown. Keys with no label key are left untouched.
void CTorvanelKeyboardDevice::RefreshKeyLabels() {
    for (size_t i = 0; i < keyList_.size(); ++i) {
        CDeviceKeyButtonUI* button = KeyButton(static_cast<int>(i));
        if (!button) continue;
        const std::string labelKey = LabelForCode(keyList_[i].assignment);
        if (labelKey.empty()) continue;
        const KeyAssignment& code = keyList_[i].assignment;
        const std::string label = AssignmentNameIsText(code, labelKey) ? labelKey : Localised(labelKey);
        std::string own;
        std::string ownShort;
        if (i < kFactoryKeyRows) {
            if (const char* key = FindCodeName(kKeyboardCodeTable, kFactoryKeyTable[i], true, true, true)) {
                own = Localised(key);
                ownShort = ShortLegend(key);
            }
        }
        button->SetText(own);
        button->SetShortText(ownShort);
        button->SetKeyLayerVisible(!SameIgnoringCase(own, label));
        button->SetToolTip(Localised("Key_Set") + label);
    }
    RefreshRepeatControls();
}
