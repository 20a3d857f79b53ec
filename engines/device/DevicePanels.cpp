// The panels every family's page shares, and the effect and macro lists they show.
#include "engines/device/TorvanelUSBDevice.h"
#include "store/LightingFiles.h"
#include "store/MacroLibrary.h"

using namespace DuiLib;

// Each panel is bound only when a page control of that name exists and casts to the expected panel
// interface; otherwise it is skipped and its pointer stays null.
void CTorvanelUSBDevice::BindSharedPanels() {
    if (CControlUI* control = FindPageControl("DeviceProfileItem")) {
        if ((profilePanel_ = dynamic_cast<IProfilePanel*>(control)))
            profileId_ = profilePanel_->LoadProfiles(UserDataFolder(), DefaultProfilePath());
    }
    // Kept as a plain control; LightingPanel() casts it on each use, so the lists are handed over
    // only when that cast succeeds.
    lightingPanelControl_ = FindPageControl("LightControlItem");
    if (ILightingPanel* panel = LightingPanel()) {
        LoadLists();
        panel->SetEffectLists(effectNames_, effectVisible_, areaEffectNames_, customLightNames_);
    }
    if ((macroPanel_ = dynamic_cast<IMacroPanel*>(FindPageControl("MacroControlItem"))))
        macroPanel_->BindEngine(UserDataFolder(), this);
    keyPanelControl_ = FindPageControl("KeySetControlItem");
    if ((keyPanel_ = dynamic_cast<IKeyAssignmentPanel*>(keyPanelControl_))) {
        keyPanel_->BindEngine(this);
        // The key panel gets the macro names as the last ReadEffectAndMacroLists left them.
        keyPanel_->SetMacroList(macroNames_);
    }
}

// The macro names are rebuilt on every call, but the stock effect, area effect and custom light
// lists are replaced only when their source holds them, so a failed read keeps the previous names.
void CTorvanelUSBDevice::ReadEffectAndMacroLists(const std::string& macroLibraryPath, const std::string& lightConfigPath) {
    macroNames_.clear();
    for (const MacroInfoEntry& macro : ReadMacroLibrary(macroLibraryPath)) macroNames_.push_back(macro.MacroName);
    // A list the stock file does not have keeps what it held.
    const DefaultLightLists lists = ReadDefaultLightLists(DefaultLightFilePath(DefaultDataFolder()), modelIndex_);
    if (lists.hasEffects) {
        effectNames_.clear();
        effectVisible_.clear();
        effectCodes_.clear();
        for (const StockEffect& effect : lists.effects) {
            effectNames_.push_back(effect.LightName);
            // The flags are stored as 1 or 0 at the same index as the matching name and code, so
            // the three vectors stay parallel.
            effectVisible_.push_back(effect.visible ? 1 : 0);
            effectCodes_.push_back(effect.value);
        }
    }
    if (lists.hasAreaEffects) areaEffectNames_ = lists.areaEffectNames;
    bool present = false;
    // An empty path falls back to the light config in the user data folder.
    const auto custom = ReadCustomLightEntries(lightConfigPath.empty() ? LightConfigPath(UserDataFolder()) : lightConfigPath,
                                               modelIndex_, &present);
    // When present stays false, the custom light names are kept as they were.
    if (present) {
        customLightNames_.clear();
        for (const CustomLightEntry& entry : custom) customLightNames_.push_back(entry.LightName);
    }
}
