/*
 * Shows a device's power report in one row: the percentage as a bar and as text, a charging image,
 * a wireless logo for mice and a phone-type image for mouse pads. UpdatePowerStatus unpacks up to
 * four bytes, in the order percent, charging state, phone type and wireless flag. It then hands
 * the charging state to ShowCharging and the phone type to ShowPhone, each of which picks a row
 * from a lookup table. Child controls are reached through Part by name.
 */
#include "app/devicelist/MpDevicePower.h"

#include <algorithm>
#include <cstdio>

#include "toolkit/Label.h"
#include "toolkit/PaintManager.h"
#include "device/registry/DeviceKinds.h"

using namespace DuiLib;

namespace {

constexpr const char* kValueName = "device_power_value";
constexpr const char* kWirelessLogoName = "device_wuxian_logo";
constexpr const char* kProgressName = "device_Power_progress";
constexpr const char* kStatusName = "device_power_status";
constexpr const char* kPhoneName = "device_phone_type";

// One row per charging state; state 1 is split in two by the wireless flag.
struct ChargingLook {
    uint8_t state;
    bool wireless;  // only consulted for state 1
    bool progressShown;
    const char* image;
};
constexpr ChargingLook kChargingLooks[] = {
    {0, false, true, "file='power/powered.png'"},
    {1, true, false, "file='power/wuxian_powering.png'"},
    {1, false, true, "file='power/powering.png'"},
    {2, false, true, "file='power/power.png'"},
};

// Maps a phone-type byte to the tooltip text and image shown for it.
struct PhoneLook {
    uint8_t type;
    const char* tooltip;
    const char* image;
};
constexpr PhoneLook kPhoneLooks[] = {
    {1, "Phone_type_iphone", "file='power/Phone_type_iphone.png'"},
    {2, "Phone_type_samsung", "file='power/Phone_type_samsung.png'"},
    {3, "Phone_type_other", "file='power/Phone_type_other.png'"},
};
// Used for any type byte not in kPhoneLooks, 0 included.
constexpr PhoneLook kNoPhone = {0, "Phone_type_no_device", "file='power/Phone_type_no_device.png'"};

}  // namespace

std::string CMpDevicePowerUI::GetClass() const { return kClassName; }

void* CMpDevicePowerUI::GetInterface(const std::string& name) {
    if (name == kClassName) return this;
    return CHorizontalLayoutUI::GetInterface(name);
}

bool CMpDevicePowerUI::Activate() {
    if (!CHorizontalLayoutUI::Activate()) return false;
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_SELECTCHANGED);
    return true;
}

void CMpDevicePowerUI::UpdatePowerStatus(const uint8_t* status, size_t length) {
    // The array is zero-filled, so a null or short report reads missing bytes as 0, which means no
    // charging-state row 0 look, no phone and not wireless.
    std::array<uint8_t, 4> bytes{};
    // Copies at most the smallest of length, kPowerStatusMaxBytes and 4 bytes; with length 2,
    // bytes[2] and bytes[3] stay 0.
    if (status) std::copy_n(status, std::min({length, kPowerStatusMaxBytes, bytes.size()}), bytes.begin());
    // A device that reports more than full still shows a full bar.
    const int percent = std::min<int>(bytes[0], 100);
    const bool wireless = bytes[3] != 0;

    if (CControlUI* control = Part(kProgressName))
        if (auto* progress = static_cast<CProgressUI*>(control->GetInterface("Progress"))) progress->SetValue(percent);
    if (CControlUI* value = Part(kValueName)) {
        char text[16];
        // The percent sign is passed as an argument so that it is never read as a format
        // directive; byte 37 gives "37%".
        std::snprintf(text, sizeof text, "%d%s", static_cast<int>(bytes[0]), "%");
        // The text is shown as written rather than looked up as a language key.
        value->SetResourceText(false);
        value->SetText(text);
    }
    if (deviceKind_ == kKindMouse)
        if (CControlUI* logo = Part(kWirelessLogoName)) logo->SetVisible(wireless);
    ShowCharging(bytes[1], wireless);
    if (deviceKind_ == kKindMousePad) ShowPhone(bytes[2]);
}

void CMpDevicePowerUI::ShowCharging(uint8_t state, bool wireless) {
    for (const ChargingLook& look : kChargingLooks) {
        // For states other than 1, the wireless flag is ignored. A state that matches no row
        // leaves the bar and the image as they were; for example, state 1 with wireless set hides
        // the bar and shows the wireless charging image.
        if (look.state != state || (state == 1 && look.wireless != wireless)) continue;
        if (CControlUI* progress = Part(kProgressName)) progress->SetVisible(look.progressShown);
        if (CControlUI* image = Part(kStatusName)) image->SetBkImage(look.image);
        return;
    }
}

void CMpDevicePowerUI::ShowPhone(uint8_t phoneType) {
    const PhoneLook* look = &kNoPhone;
    // The loop does not stop at a match, so if two rows shared a type, the last one would win.
    for (const PhoneLook& candidate : kPhoneLooks)
        if (candidate.type == phoneType) look = &candidate;
    if (CControlUI* phone = Part(kPhoneName)) {
        phone->SetToolTip(look->tooltip);
        phone->SetBkImage(look->image);
    }
}
