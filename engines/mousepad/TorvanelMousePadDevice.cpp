/*
 * Drives the lit mouse pad as a page control. On connection it reads the device information block
 * inside a config bracket when the command channel is up, then loads the profile, applies its
 * lighting, refreshes the page and starts the preview thread. After each frame it renders, that
 * thread calls StreamCurrentFrame, which sends either another program's colours unchanged or the
 * built point frame. RegisterMousePadControls lets layouts create the pad and its key buttons.
 */
#include "engines/mousepad/TorvanelMousePadDevice.h"

#include <algorithm>

#include "toolkit/ControlFactory.h"
#include "engines/device/DeviceKeyButton.h"
#include "engines/lighting/LightFramePush.h"
#include "platform/DebugOutput.h"

namespace {
constexpr const char* kKeyPicture = "mousepad_device_key_light";

// Another program's colours (external frames) go out as it sent them, unscaled.
DeviceLightFrame ExternalFrame(const CLightFrameBuffer& frame) {
    DeviceLightFrame out;
    // The loop copies only whole three-byte points within length: 10 records give length 30 and
    // points 0 to 9.
    out.length = std::min(frame.Count() * 3, kDeviceFrameBytes);
    for (size_t point = 0; 3 * point + 3 <= out.length; ++point) {
        const LightRecord record = frame.Record(point);
        out.bytes[3 * point] = record.red;
        out.bytes[3 * point + 1] = record.green;
        out.bytes[3 * point + 2] = record.blue;
    }
    return out;
}

}  // namespace

CTorvanelMousePadDevice::CTorvanelMousePadDevice() : CTorvanelLitAccessoryDevice(WaveStyle::Pad, kKindMousePad) {
    profile_.SetDefaultPath(DefaultProfilePath());
}

CTorvanelMousePadDevice::~CTorvanelMousePadDevice() {
    // The preview thread stops before the event interface closes.
    StopPreview();
    CloseEventInterface();
}

std::string CTorvanelMousePadDevice::GetClass() const { return kClassName; }

void* CTorvanelMousePadDevice::GetInterface(const std::string& name) {
    if (name == kClassName) return this;
    return CTorvanelUSBDevice::GetInterface(name);
}

void CTorvanelMousePadDevice::BindPage() { BindAccessoryPage(kKeyPicture); }

void CTorvanelMousePadDevice::OnConnected() {
    if (commandChannel_.IsConnected()) {
        commandChannel_.BeginConfig();
        commandChannel_.ReadDeviceInfo(deviceInfo_.data());
        commandChannel_.EndConfig();
    }
    // The profile and page load even when the information block was not read.
    LoadProfile();
    RefreshPage();
    StartPreview();
}

int CTorvanelMousePadDevice::LoadProfile() {
    SetSavePaths();
    profile_.LoadSection(profile_.GetProfilePath());
    ApplyLighting();
    // Always reports success.
    return 1;
}

void CTorvanelMousePadDevice::RefreshPage() {
    LoadLists();
    if (ILightingPanel* panel = LightingPanel()) panel->ShowLightState(GetLightState());
}

void CTorvanelMousePadDevice::SetModelIndex(int index) {
    CTorvanelUSBDevice::SetModelIndex(index);
    // The pad's profile always uses device index 0, whatever model index was set.
    profile_.SetDeviceIndex(0);
}

// The code is not used; the event is only logged.
void CTorvanelMousePadDevice::OnOtherEvent(uint16_t) { DebugOutput(kAccessorySyncTestLine); }

int CTorvanelMousePadDevice::StreamCurrentFrame() {
    // Runs on the preview thread right after it rendered the frame.
    const DeviceLightFrame frame =
        AccessoryRenderer().ExternalFrames() ? ExternalFrame(Renderer().Frame()) : BuildPointFrame(Renderer().Frame());
    // The stream call's result is returned as it is.
    return commandChannel_.StreamLightFrame(frame.bytes.data(), static_cast<uint32_t>(frame.length));
}

void RegisterMousePadControls() {
    auto* factory = DuiLib::CControlFactory::GetInstance();
    factory->RegistControl(CTorvanelMousePadDevice::kClassName, [] { return new CTorvanelMousePadDevice(); });
    factory->RegistControl(CDeviceKeyButtonUI::kClassName, [] { return new CDeviceKeyButtonUI(); });
}
