// Life cycle, profile, page binding and refresh, and the zone reports of the headset.
#include "engines/headset/TorvanelHS6533Device.h"

#include "toolkit/ControlFactory.h"
#include "toolkit/Container.h"
#include "toolkit/PaintManager.h"
#include "engines/device/DeviceKeyButton.h"
#include "engines/headset/HeadsetZoneReports.h"
#include "platform/DebugOutput.h"

namespace {

constexpr const char* kKeyPicture = "hs6533_device_key_light";
constexpr uint32_t kZoneReportTimeoutMs = 100;

constexpr const char* kPanelSwitch = "device_key_function_switch";
// While the headset is connected, how often the page asks whether its sound card came or went
// (the library follows the sound server's device events, so the question costs no round trip).
constexpr unsigned kSoundCardTimer = 0x6533;
constexpr unsigned kSoundCardCheckMs = 1000;

}  // namespace

CTorvanelHS6533Device::CTorvanelHS6533Device()
    : CTorvanelLitAccessoryDevice(WaveStyle::Headset, kKindHeadset),
      audio_(&SharedHeadsetAudio()),
      libraryPath_(ConfLibraryPath()) {
    profile_.SetDefaultPath(DefaultProfilePath());
}

CTorvanelHS6533Device::~CTorvanelHS6533Device() {
    if (GetManager()) GetManager()->KillTimer(this, kSoundCardTimer);
    StopPreview();
    CloseEventInterface();
}

std::string CTorvanelHS6533Device::GetClass() const { return kClassName; }

void* CTorvanelHS6533Device::GetInterface(const std::string& name) {
    if (name == kClassName) return this;
    return CTorvanelUSBDevice::GetInterface(name);
}

void CTorvanelHS6533Device::UseAudio(CHeadsetAudio* audio, std::string libraryPath) {
    audio_ = audio ? audio : &SharedHeadsetAudio();
    libraryPath_ = std::move(libraryPath);
}

void CTorvanelHS6533Device::InitPage() {
    // The audio start-up waits for the headset itself (OnConnected): every start builds this
    // page, and a user without the headset must not meet the library's messages.
    BindPage();
}

void CTorvanelHS6533Device::BindPage() {
    BindAccessoryPage(kKeyPicture);
    voicePanel_ = dynamic_cast<IVoice6533Panel*>(FindPageControl("Voice6533ControlItem"));
    magicPanel_ = dynamic_cast<IMagicPanel*>(FindPageControl("MagicControlItem"));
}

void CTorvanelHS6533Device::OnConnected() {
    audioConnected_ = false;
    LoadProfile();
    RefreshPage();
    StartPreview();
    // The lighting never waits for the sound system, which may be missing or slow to answer.
    audioQueue_.Post([this] { ConnectAudio(); });
}

void CTorvanelHS6533Device::ConnectAudio() {
    if (!audio_->Started()) {
        // The start-up reads the library's state, which is not the user's: the profile is (the
        // library keeps nothing from one run to the next). What it cannot do shows in the page.
        HeadsetSystemSetStages libraryState;
        AudioMuteFlags libraryMutes;
        audio_->Start(libraryPath_, [](const std::string& text) { DebugOutput(text); }, libraryState, libraryMutes);
    }
    audio_->CheckEndpoints();
    BringAudioUp();
    audioConnected_ = true;
    if (GetManager()) GetManager()->SetTimer(this, kSoundCardTimer, kSoundCardCheckMs);
}

void CTorvanelHS6533Device::BringAudioUp() {
    const bool applied = ApplyProfileAudio();
    audio_->ReadState(state_, mutes_);
    RefreshPage();
    if (!applied) TellAudioOutcome(false);
}

void CTorvanelHS6533Device::FollowSoundCard() {
    if (!commandChannel_.IsConnected()) {
        if (GetManager()) GetManager()->KillTimer(this, kSoundCardTimer);
        return;
    }
    if (!audio_->CheckEndpoints()) return;
    if (audio_->EndpointsFound()) BringAudioUp();
    else TellAudioOutcome(true);  // the notice says the sound card is missing
}

void CTorvanelHS6533Device::DoEvent(DuiLib::TEventUI& event) {
    if (event.Type == DuiLib::UIEVENT_TIMER && event.wParam == kSoundCardTimer) {
        FollowSoundCard();
        return;
    }
    CTorvanelLitAccessoryDevice::DoEvent(event);
}

int CTorvanelHS6533Device::LoadProfile() {
    SetSavePaths();
    profile_.LoadSection(profile_.GetProfilePath());
    ApplyLighting();
    state_ = profile_.GetSystemSetStages();
    gains_ = state_.EqType == kCustomEqType ? profile_.GetCustomEqValues(state_.CustomEqSeletIndex)
                                            : profile_.GetEqValues(state_.EqType);
    gains_.resize(kEqBandCount, 0);
    customNames_ = profile_.GetCustomEqNames();
    // Another profile chosen while the headset is connected: its audio settings are the ones that
    // apply now (the caller refreshes the page).
    if (audioConnected_ && audio_->EndpointsFound()) {
        if (!ApplyProfileAudio()) TellAudioOutcome(false);
        audio_->ReadState(state_, mutes_);
    }
    return 1;
}

void CTorvanelHS6533Device::SetModelIndex(int index) {
    CTorvanelUSBDevice::SetModelIndex(index);
    profile_.SetDeviceIndex(0);
}

void CTorvanelHS6533Device::RefreshPage() {
    LoadLists();
    if (ILightingPanel* panel = LightingPanel()) panel->ShowLightState(GetLightState());
    if (magicPanel_) {
        magicPanel_->ShowVoiceChanger(state_.MagicEnable != 0);
        magicPanel_->ShowVoice(state_.MagicType);
        magicPanel_->ShowAudioNotice(LastingAudioNotice());
    }
    if (!voicePanel_) return;
    voicePanel_->SetMicrophoneOn(state_.MicInSelect != 0);
    voicePanel_->SetMicrophoneLevel(state_.MicInValue);
    voicePanel_->SetMonitorOn(state_.MicMoniterSelect != 0);
    voicePanel_->SetMonitorLevel(state_.MicMoniterValue);
    voicePanel_->ShowPreset(state_.EqType);
    voicePanel_->RemoveAllCustomEntries();
    for (const std::string& name : customNames_) voicePanel_->AddCustomName(name);
    voicePanel_->SelectCustomIndex(state_.CustomEqSeletIndex);
    voicePanel_->SetCustomMode(state_.EqType == kCustomEqType);
    ShowGains();
    voicePanel_->ShowAudioNotice(LastingAudioNotice());
}

void CTorvanelHS6533Device::ShowFunctionPage(int page) {
    CTorvanelUSBDevice::ShowFunctionPage(page);
    // A notice about the last setting belongs to the tab it was made on.
    TellAudioOutcome(true);
    if (page != kSurroundFunctionPage) return;
    DuiLib::CControlUI* control = FindSubControl(kPanelSwitch);
    auto* panels = control ? static_cast<DuiLib::CTabLayoutUI*>(control->GetInterface("TabLayout")) : nullptr;
    if (panels) panels->SelectItem(kSurroundPanelIndex);
}

void CTorvanelHS6533Device::ShowGains() {
    if (!voicePanel_) return;
    for (int band = 0; band < kEqBandCount; ++band) voicePanel_->SetBandSlider(band, gains_[static_cast<size_t>(band)]);
}

int CTorvanelHS6533Device::StreamCurrentFrame() {
    // Runs on the preview thread right after it rendered the frame.
    const ZoneReportSet reports = BuildZoneReports(Renderer().Frame());
    CHidInterface& record = commandChannel_.PrimaryRecord();
    int result = 1;
    for (const ZoneReport& report : reports) {
        uint32_t written = 0;
        if (record.WriteReport(report.data(), static_cast<uint32_t>(report.size()), &written, kZoneReportTimeoutMs) != 1)
            result = 0;
    }
    return result;
}

void RegisterHeadsetControls() {
    auto* factory = DuiLib::CControlFactory::GetInstance();
    factory->RegistControl(CTorvanelHS6533Device::kClassName, [] { return new CTorvanelHS6533Device(); });
    // The zone buttons of the picture (also registered by the keyboard; the same class).
    factory->RegistControl(CDeviceKeyButtonUI::kClassName, [] { return new CDeviceKeyButtonUI(); });
}
