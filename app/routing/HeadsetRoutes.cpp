/*
 * Routes headset panel notifications to the active headset engine. Every handler first fetches the
 * engine through ActiveHeadset and does nothing when that yields nullptr. Option handlers act only
 * when their sender is the selected option, and the two level handlers act only on a value read
 * from a slider. HeadsetSaveEqualiser shows a notice through the host when the engine's save
 * returns kNameTaken.
 */
#include "app/routing/HeadsetRoutes.h"

#include "toolkit/Button.h"
#include "toolkit/MessageBox.h"
#include "toolkit/Slider.h"
#include "app/routing/RouteHost.h"
#include "device/registry/DeviceKinds.h"
#include "engines/headset/TorvanelHS6533Device.h"
#include "engines/mousepad/TorvanelMousePadDevice.h"
#include "panels/headset/Voice6533ControlUI.h"

using namespace DuiLib;

namespace {

// The SaveCustomEqualiser result that makes HeadsetSaveEqualiser show the notice; any other result
// passes without a message.
constexpr int kNameTaken = 0;

// The connection kind is checked before the cast, so an engine of another kind is never cast; the
// dynamic_cast still gives nullptr for a headset engine of another class.
CTorvanelHS6533Device* ActiveHeadset(RouteCall& call) {
    CTorvanelUSBDevice* engine = call.host.ActiveDevice();
    if (!engine || engine->ConnectionKind() != kKindHeadset) return nullptr;
    return dynamic_cast<CTorvanelHS6533Device*>(engine);
}

// False for a null sender and for a sender that is not an option.
bool SenderSelected(RouteCall& call) {
    auto* option = call.msg.pSender ? static_cast<COptionUI*>(call.msg.pSender->GetInterface("Option")) : nullptr;
    return option && option->IsSelected();
}

// -1 marks a sender that is not a slider. The level handlers skip any negative level, so a
// negative slider value is ignored as well.
int SenderValue(RouteCall& call) {
    auto* slider = call.msg.pSender ? static_cast<CSliderUI*>(call.msg.pSender->GetInterface("Slider")) : nullptr;
    return slider ? slider->GetValue() : -1;
}

}  // namespace

namespace route {

void HeadsetVoiceChanger(RouteCall& call) {
    if (CTorvanelHS6533Device* headset = ActiveHeadset(call)) headset->SwitchVoiceChanger();
}

void HeadsetVoice(RouteCall& call) {
    // A radio group reports the option it cleared as well; only the chosen one counts.
    CTorvanelHS6533Device* headset = ActiveHeadset(call);
    if (headset && SenderSelected(call)) headset->SelectVoice(call.number);
}

void HeadsetPreset(RouteCall& call) {
    CTorvanelHS6533Device* headset = ActiveHeadset(call);
    if (headset && SenderSelected(call)) headset->SelectEqualiserPreset(call.number);
}

void HeadsetMicrophone(RouteCall& call) {
    if (CTorvanelHS6533Device* headset = ActiveHeadset(call)) headset->ToggleMicrophoneMute();
}

void HeadsetMonitor(RouteCall& call) {
    if (CTorvanelHS6533Device* headset = ActiveHeadset(call)) headset->ToggleMonitorMute();
}

void HeadsetBand(RouteCall& call) {
    if (CTorvanelHS6533Device* headset = ActiveHeadset(call)) headset->SetEqualiserBand(call.number);
}

void HeadsetMicrophoneLevel(RouteCall& call) {
    CTorvanelHS6533Device* headset = ActiveHeadset(call);
    const int level = SenderValue(call);
    if (headset && level >= 0) headset->SetMicrophoneLevel(level);
}

void HeadsetMonitorLevel(RouteCall& call) {
    CTorvanelHS6533Device* headset = ActiveHeadset(call);
    const int level = SenderValue(call);
    if (headset && level >= 0) headset->SetMonitorLevel(level);
}

void HeadsetCustomEqualiser(RouteCall& call) {
    if (CTorvanelHS6533Device* headset = ActiveHeadset(call)) headset->ApplyCustomEqualiser();
}

void HeadsetSaveEqualiser(RouteCall& call) {
    CTorvanelHS6533Device* headset = ActiveHeadset(call);
    if (headset && headset->SaveCustomEqualiser() == kNameTaken) call.host.AskUser("message_text_5", kMessageBoxNotice);
}

void HeadsetDeleteEqualiser(RouteCall& call) {
    if (CTorvanelHS6533Device* headset = ActiveHeadset(call)) headset->DeleteCustomEqualiser();
}

}  // namespace route

// Calls the headset control, mouse-pad control and headset panel registrations in that order.
void RegisterHeadsetClasses() {
    RegisterHeadsetControls();
    RegisterMousePadControls();
    RegisterHeadsetPanels();
}
