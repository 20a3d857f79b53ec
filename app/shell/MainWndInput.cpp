// The main window's input hook: key capture for the key assignment panel, macro recording into
// the macro editor, the event row menu, and the game events' temporary lighting.
#include <QCursor>

#include "app/shell/AppMessages.h"
#include "app/shell/MainWnd.h"
#include "engines/device/TorvanelUSBDevice.h"
#include "input/DeviceHook.h"
#include "input/HookMessages.h"
#include "input/InputCapture.h"
#include "input/MacroRecorder.h"
#include "panels/keyset/KeySetActions.h"
#include "panels/lighting/LightControlUI.h"
#include "panels/macro/MacroActions.h"
#include "panels/macro/MacroControlUI.h"
#include "panels/profile/ProfileDialogs.h"
#include "platform/DebugOutput.h"
#include "platform/Time.h"
#include "toolkit/MenuWnd.h"

using namespace DuiLib;

namespace {

// The restore timer is started again on each game message, so the game's lighting lasts until 5000
// ms after the latest one.
constexpr UINT kGameLightingMs = 5000;
// Stock effects are numbered 1 to 20; a saved effect of 0 or above 20 is remembered as 1 instead
// (see OnGameMessage).
constexpr int kMaxStockEffect = 20;
constexpr DWORD kMenuAtCursor = eMenuAlignment_Left | eMenuAlignment_Top;  // 6
constexpr int kMessageNotice = 0;

// One row per recording entry of the macro action menu: OnInputMenuCommand matches the clicked
// item's name and starts the hook in that mode.
struct RecordingMenuItem {
    const char* item;
    int hookMode;
    int delayMode;  // 0: fixed when "macro_check_time" is selected, else measured
};
// A delayMode of 0 defers to the panel's checkbox when recording starts. "macro_action_edit"
// records in the single mode, with no delays.
constexpr RecordingMenuItem kRecordingMenu[] = {
    {"redio_previous_record_time", HookMode::kKbMacroPrevious, 0},
    {"redio_previous_constant_time", HookMode::kKbMacroPrevious, kDelayFixed},
    {"redio_previous_ignore_time", HookMode::kKbMacroPrevious, kDelayNone},
    {"redio_later_record_time", HookMode::kKbMacroLater, 0},
    {"redio_later_constant_time", HookMode::kKbMacroLater, kDelayFixed},
    {"redio_later_ignore_time", HookMode::kKbMacroLater, kDelayNone},
    {"macro_action_edit", HookMode::kKbMacroSingle, kDelayNone},
};

// Where an event from one hook message goes in the macro, and whether its lParam is read as a
// mouse or a keyboard record.
struct RecordingMessage {
    HookMsg message;
    RecordPlacement placement;
    bool mouse;
};
// Each hook message appears once here, so OnInputMessage calls exactly one panel handler per
// matching message.
constexpr RecordingMessage kRecordingMessages[] = {
    {HookMsg::KeyKbMacro, RecordPlacement::Append, false},
    {HookMsg::KeyKbMacroPrevious, RecordPlacement::Before, false},
    {HookMsg::KeyKbMacroLater, RecordPlacement::After, false},
    {HookMsg::KeyKbMacroSingle, RecordPlacement::Replace, false},
    {HookMsg::KeyMsMacro, RecordPlacement::Append, true},
    {HookMsg::KeyMsMacroPrevious, RecordPlacement::Before, true},
    {HookMsg::KeyMsMacroLater, RecordPlacement::After, true},
    {HookMsg::KeyMsMacroSingle, RecordPlacement::Replace, true},
};

// Null when the page has no "LightControlItem" or when that control is not a CLightControlUI.
CLightControlUI* LightingPanelOf(CTorvanelUSBDevice& engine) {
    CControlUI* control = engine.FindSubControl("LightControlItem");
    return control ? static_cast<CLightControlUI*>(control->GetInterface(CLightControlUI::kClassName)) : nullptr;
}

// Stores a lighting record on the page, in its profile and in the device.
void ApplyLightRecord(CTorvanelUSBDevice& engine, const LightInfoRecord& record, int width, int height) {
    // The state words are set first, then saved, applied and written with the screen size, so each
    // later step works from the new record.
    const LightInfoRecord::Words words = record.ToWords();
    engine.SetLightState({words.w0, words.w1, words.w2, words.w3});
    engine.SaveProfile();
    engine.ApplyLighting();
    engine.WriteLightParams(0, 0, 1, width, height);
}

LightInfoRecord CurrentLightRecord(CTorvanelUSBDevice& engine) {
    const std::array<uint32_t, 4> words = engine.GetLightState();
    // The fourth word is narrowed to 16 bits on the way into the record, so any higher bits are
    // dropped.
    return LightInfoRecord::FromWords({words[0], words[1], words[2], static_cast<uint16_t>(words[3])});
}

}  // namespace

CMainWnd::InputState::InputState() = default;
CMainWnd::InputState::~InputState() = default;

// Hook messages are registered before the hook exists. The capture reads the pointer position
// through Qt's cursor, in screen coordinates.
void CMainWnd::InitInput() {
    RegisterHookMessages();
    CInputCapture::Instance().SetPointerPosition([] {
        const QPoint at = QCursor::pos();
        return POINT{at.x(), at.y()};
    });
    // Every other input method checks input_.hook, so calls made before this line do nothing.
    input_.hook = std::make_unique<CDeviceHook>();
}

void CMainWnd::StopInput() {
    if (input_.hook) input_.hook->Stop();
    CInputCapture::Instance().Reset();
}

void CMainWnd::OnInputNotify(TNotifyUI& msg) {
    const std::string sender = msg.pSender ? msg.pSender->GetName() : std::string();
    // Focusing the key assignment edit turns key capture on, sending the same message as
    // SetKeyCapture(true).
    if (msg.sType == DUI_MSGTYPE_SETFOCUS && sender == "keyset_keyboard_text_edit") {
        DuiLib::SendMessage(GetHWND(), AppMsg::kInputHook, 1, 0);
        return;
    }
    // Both activating the macro action list and its context menu open the same menu.
    if ((msg.sType == DUI_MSGTYPE_ITEMACTIVATE || msg.sType == DUI_MSGTYPE_MENU) && sender == "macro_action")
        OpenMacroActionMenu();
}

void CMainWnd::OpenMacroActionMenu() {
    CTorvanelUSBDevice* engine = ActiveDevice();
    CMacroControlUI* panel = engine ? FindMacroPanel(*engine) : nullptr;
    // No menu while a recording runs.
    if (!panel || panel->IsRecording()) return;
    // A menu still open is asked to close by a posted message, so it closes after the new one is
    // created. Only the newest menu's handle is kept.
    if (input_.actionMenu && IsWindow(input_.actionMenu)) DuiLib::PostMessage(input_.actionMenu, WM_CLOSE, 0, 0);
    auto* menu = new CMenuWnd();
    const QPoint cursor = QCursor::pos();
    menu->Init(GetHWND(), "macro_action_menu.xml", POINT{cursor.x(), cursor.y()}, kMenuAtCursor);
    // The menu uses the window's current interface DPI, so it is drawn at the same scale.
    menu->GetPaintManager()->SetDPI(dpi_);
    input_.actionMenu = menu->GetHWND();
}

bool CMainWnd::OnInputMenuCommand(const std::string& item) {
    CTorvanelUSBDevice* engine = ActiveDevice();
    CMacroControlUI* panel = engine ? FindMacroPanel(*engine) : nullptr;
    if (!panel) return false;
    for (const RecordingMenuItem& row : kRecordingMenu) {
        if (item != row.item) continue;
        // For example, "redio_later_record_time" has 0, so it records with fixed delays when the
        // checkbox is set and with measured delays otherwise.
        const int delayMode = row.delayMode != 0 ? row.delayMode : (panel->FixedDelayChecked() ? kDelayFixed : kDelayMeasured);
        StartMacroRecording(delayMode, row.hookMode);
        return true;
    }
    // Items that are not recording entries are insertions.
    return InsertFromMenu(*panel, item);
}

void CMainWnd::TellCaptureFailed() {
    const std::string reason = input_.hook ? input_.hook->LastError() : std::string();
    DebugOutput("main window: input capture failed: " + reason);
    CControlUI* probe = FindControl("text_test");
    std::string text = "message_text_33";
    // "text_test" turns the resource key into interface text. Without it, the key itself is shown.
    if (probe) {
        probe->SetResourceText(true);
        probe->SetText(text);
        text = probe->GetText();
    }
    // The hook's error, if any, follows on a new line in parentheses. The fourth argument is true
    // only when there is neither a probe control nor a reason.
    AskProfileMessage(GetHWND(), dpi_, reason.empty() ? text : text + "\n(" + reason + ")", !probe && reason.empty(),
                      kMessageNotice);
}

void CMainWnd::SetKeyCapture(bool on) { DuiLib::SendMessage(GetHWND(), AppMsg::kInputHook, on ? 1 : 0, 0); }

void CMainWnd::OnInputHookSwitch(WPARAM on) {
    if (!input_.hook) return;
    // Any value other than 1 means off.
    if (on != 1) {
        input_.hook->Stop();
        input_.engine = nullptr;
        return;
    }
    // The engine is kept so that StopInputOnPageChange can tell when the page has moved away from
    // it.
    input_.engine = ActiveDevice();
    if (!input_.hook->Start(0, HookMode::kSingleKey, GetHWND(), true, true)) {
        input_.engine = nullptr;
        TellCaptureFailed();
    }
}

void CMainWnd::StartMacroRecording(int delayMode, int hookMode) {
    CTorvanelUSBDevice* engine = ActiveDevice();
    CMacroControlUI* panel = engine ? FindMacroPanel(*engine) : nullptr;
    // A macro must be selected (index 0 or above) before anything records.
    if (!panel || !input_.hook || panel->Library().GetSelectedMacro() < 0) return;
    // The start tick is the base for measured delays. The placement of each event is chosen later
    // by its hook message in OnInputMessage.
    panel->BeginRecording(delayMode, RecordPlacement::Append, GetTickCount());
    input_.engine = engine;
    if (!input_.hook->Start(0, hookMode, GetHWND(), true, true)) {
        // Nothing would arrive: the editor goes back to idle rather than pretend to record.
        panel->SetRecordingState(false);
        input_.engine = nullptr;
        TellCaptureFailed();
    }
}

void CMainWnd::StopMacroRecording() {
    // The engine that started the recording is preferred, since the active page may have changed
    // since then.
    CTorvanelUSBDevice* engine = input_.engine ? input_.engine : ActiveDevice();
    if (input_.hook) input_.hook->Stop();
    input_.engine = nullptr;
    CMacroControlUI* panel = engine ? FindMacroPanel(*engine) : nullptr;
    if (panel && panel->IsRecording()) panel->EndRecording();
}

void CMainWnd::StopInputOnPageChange() {
    // Stops only a capture that belongs to a device other than the page now shown.
    if (!input_.engine || input_.engine == ActiveDevice()) return;
    StopMacroRecording();
}

bool CMainWnd::OnInputMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Messages below the registered base return false, so the window's other handlers still get
    // them.
    if (msg < kRegisteredMessageBase) return false;
    // Asleep, the devices are not ours to light and no key reaches a capture: taken and dropped.
    if (!systemAwake) return IsGameMessage(msg) || FindHookMessage(msg).has_value();
    if (IsGameMessage(msg)) {
        OnGameMessage(wParam, lParam);
        return true;
    }
    const std::optional<HookMsg> hook = FindHookMessage(msg);
    // A hook message with no record is consumed without being read.
    if (!hook || lParam == 0) return hook.has_value();
    CTorvanelUSBDevice* engine = ActiveDevice();
    if (!engine) return true;
    if (*hook == HookMsg::KeySingleKey) {
        // lParam points at the hook's record. It is only read here, while the message is being
        // handled.
        const auto& record = *reinterpret_cast<const KeyboardHookRecord*>(lParam);
        const std::optional<DecodedKeyEvent> key = DecodeKeyRecord(static_cast<UINT>(wParam), record);
        // A capture takes the pressed key; its release names the same key again.
        if (key && key->down) CaptureKeyForPanel(*engine, key->row);
        return true;
    }
    CMacroControlUI* panel = FindMacroPanel(*engine);
    if (!panel || !panel->IsRecording()) return true;
    for (const RecordingMessage& row : kRecordingMessages) {
        if (row.message != *hook) continue;
        // The event is stamped with the time it arrives, which measured delays are taken from.
        const uint32_t now = GetTickCount();
        if (row.mouse) {
            // Only plain mouse appends are logged.
            if (row.placement == RecordPlacement::Append) DebugOutput("WM_HOOK_KEY_MSMACRO");
            panel->OnMouseHook(row.placement, static_cast<UINT>(wParam), *reinterpret_cast<const MouseHookRecord*>(lParam), now);
        } else {
            panel->OnKeyboardHook(row.placement, static_cast<UINT>(wParam),
                                  *reinterpret_cast<const KeyboardHookRecord*>(lParam), now);
        }
    }
    return true;
}

void CMainWnd::OnGameMessage(WPARAM wParam, LPARAM lParam) {
    DebugOutput("main window: game message " + std::to_string(wParam) + " " + std::to_string(lParam));
    CTorvanelUSBDevice* engine = ActiveDevice();
    // A wParam above 2 changes no lighting but still restarts the restore timer.
    if (engine && wParam <= 2) {
        engine->CommandChannel().SetStreamPaused(false);
        // Only the low byte of lParam names the effect.
        const uint8_t effect = static_cast<uint8_t>(lParam & 0xFF);
        if (CLightControlUI* panel = LightingPanelOf(*engine)) panel->SetEffect(effect);
        LightInfoRecord record = CurrentLightRecord(*engine);
        // Only message 0 saves the effect to return to: SelectItem 7 saves 7, while 0 or 25 saves
        // 1. Messages 1 and 2 keep the earlier saved value, so a run of game effects ends on the
        // effect from before the first one.
        if (wParam == 0)
            record.OldLedmode = record.SelectItem == 0 || record.SelectItem > kMaxStockEffect ? 1 : record.SelectItem;
        record.SelectItem = effect;
        ApplyLightRecord(*engine, record, screenWidth_, screenHeight_);
    }
    // The timer is killed and then set again, so the restore is pushed back to 5000 ms after this
    // message.
    KillWindowTimer(AppTimer::kGameLightingRestore);
    SetWindowTimer(AppTimer::kGameLightingRestore, kGameLightingMs);
}

void CMainWnd::OnGameLightingRestore() {
    CTorvanelUSBDevice* engine = ActiveDevice();
    if (!engine) return;
    engine->CommandChannel().SetStreamPaused(false);
    LightInfoRecord record = CurrentLightRecord(*engine);
    if (CLightControlUI* panel = LightingPanelOf(*engine)) panel->SetEffect(record.OldLedmode);
    // The saved OldLedmode becomes the selected effect again and is stored in the profile and the
    // device like any other record.
    record.SelectItem = record.OldLedmode;
    ApplyLightRecord(*engine, record, screenWidth_, screenHeight_);
    DebugOutput("main window: game lighting ends");
}
