/*
 * Carries out the macro panel's notifications on a device page: adding, renaming, importing,
 * exporting and deleting macros, and editing a macro's event rows. Macro changes go through the
 * panel's library, and afterwards the key-set panel's name list and the engine's lists are
 * reloaded so that the page shows the new names. Deleting a macro also renumbers the key
 * assignments that refer to macros by index, through PageKeys, which works on whichever of the
 * keyboard or mouse interfaces the engine has. Row edits and event inserts save the macro at once.
 * Confirmations and errors are shown with AskProfileMessage.
 */
#include "panels/macro/MacroActions.h"

#include "engines/keyboard/TorvanelKeyboardDevice.h"
#include "engines/mouse/TorvanelMouseDevice.h"
#include "panels/keyset/KeySetActions.h"
#include "panels/keyset/KeySetControlUI.h"
#include "panels/keyset/KeySetTables.h"
#include "panels/macro/MacroControlUI.h"
#include "panels/macro/MacroDialogs.h"
#include "panels/profile/ProfileDialogs.h"
#include "store/JsonAccess.h"
#include "store/JsonFile.h"
#include "toolkit/PaintManager.h"
#include "toolkit/ResourceManager.h"

using namespace DuiLib;

namespace {

// Button sets passed to AskProfileMessage; DeleteSelectedMacro treats an answer of 1 to a question
// as yes.
constexpr int kNotice = 0;
constexpr int kQuestion = 1;

struct MenuInsert {
    const char* item;
    unsigned message;
    int variant;
    bool click;  // press then release
};
// A click row inserts its message and then message + 1 with the same variant; for example,
// left_click inserts 0x201 and then 0x202, the same pair as left_down followed by left_up.
constexpr MenuInsert kMenuInserts[] = {
    {"left_down", 0x201, 0, false},    {"left_up", 0x202, 0, false},    {"left_click", 0x201, 0, true},
    {"middle_down", 0x207, 0, false},  {"middle_up", 0x208, 0, false},  {"middle_click", 0x207, 0, true},
    {"right_down", 0x204, 0, false},   {"right_up", 0x205, 0, false},   {"right_click", 0x204, 0, true},
    {"forward_down", 0x20B, 0, false}, {"forward_up", 0x20C, 0, false}, {"forward_click", 0x20B, 0, true},
    {"back_down", 0x20B, 1, false},    {"back_up", 0x20C, 1, false},    {"back_click", 0x20B, 1, true},
};

struct MoveButton {
    const char* name;
    MouseMoveDirection direction;
};
// Each button inserts event 0x200 with the direction as its variant.
constexpr MoveButton kMoveButtons[] = {
    {"macro_inset_moveleftkey_btn", MouseMoveDirection::Left},
    {"macro_inset_moverightkey_btn", MouseMoveDirection::Right},
    {"macro_inset_moveupkey_btn", MouseMoveDirection::Up},
    {"macro_inset_movedownkey_btn", MouseMoveDirection::Down},
};

struct RowMoveButton {
    const char* name;
    MacroMove move;
};
constexpr RowMoveButton kRowMoveButtons[] = {
    {"macro_btn_up", MacroMove::Up},
    {"macro_btn_down", MacroMove::Down},
    {"macro_btn_uptop", MacroMove::Top},
    {"macro_btn_downbottom", MacroMove::Bottom},
};

// With no paint manager, the dialog gets no owner window and a DPI of 96.
HWND OwnerOf(const CControlUI& control) { return control.GetManager() ? control.GetManager()->GetPaintWindow() : 0; }

int DpiOf(const CControlUI& anchor) { return anchor.GetManager() ? anchor.GetManager()->GetDPI() : 96; }

// Ask passes a language key, which is flagged with true; AskText passes finished text, flagged
// with false.
int Ask(const CControlUI& anchor, const std::string& textKey, int buttons) {
    return AskProfileMessage(OwnerOf(anchor), DpiOf(anchor), textKey, true, buttons);
}

int AskText(const CControlUI& anchor, const std::string& text, int buttons) {
    return AskProfileMessage(OwnerOf(anchor), DpiOf(anchor), text, false, buttons);
}

// A question about one macro, with the macro's name under it.
std::string NamedQuestion(const std::string& textKey, const std::string& macroName) {
    // The key is resolved to text here, so the result goes to AskText, not Ask.
    return CResourceManager::GetInstance()->GetText(textKey) + "\n\u201C" + macroName + "\u201D";
}

CTorvanelKeyboardDevice* KeyboardOf(CTorvanelUSBDevice& engine) {
    return static_cast<CTorvanelKeyboardDevice*>(engine.GetInterface(CTorvanelKeyboardDevice::kClassName));
}

// The first element picks one of the two macro assignment kinds; the second holds the macro's
// index in the library.
bool IsMacroCode(const KeyAssignment& code) { return code[0] == kCodeMacroRepeat || code[0] == kCodeMacroCount; }

// The page's name lists follow the library.
void ReloadNameLists(CTorvanelUSBDevice& engine) {
    engine.LoadLists();
    if (CTorvanelKeyboardDevice* keyboard = KeyboardOf(engine)) keyboard->RefreshKeyLabels();
}

void NameAdded(CTorvanelUSBDevice& engine, const std::string& name) {
    // An empty name means that nothing was added, so no list is touched.
    if (name.empty()) return;
    if (CKeySetControlUI* keys = FindKeySetPanel(engine)) keys->AddMacroName(name);
    ReloadNameLists(engine);
}

// The page's key list, which the library's macro numbers are kept in: the keyboard's keys or the
// mouse's buttons.
class PageKeys {
public:
    // Either pointer may be null; List prefers the keyboard, while Store and Send act on each one
    // that is present.
    explicit PageKeys(CTorvanelUSBDevice& engine)
        : keyboard_(KeyboardOf(engine)),
          mouse_(static_cast<CTorvanelMouseDevice*>(engine.GetInterface(CTorvanelMouseDevice::kClassName))) {}

    std::vector<KeyListEntry> List() const {
        if (keyboard_) return keyboard_->KeyList();
        if (mouse_) return mouse_->KeyList();
        return {};
    }
    // Into the page and the profile, which is saved.
    void Store(const std::vector<KeyListEntry>& keys) {
        if (keyboard_) {
            keyboard_->SetKeyList(keys);
            keyboard_->SaveProfile();
        }
        if (mouse_) {
            mouse_->SetKeyList(keys);
            mouse_->SaveProfile();
        }
    }
    // The keys to the device after the macro numbering changed, and the page redrawn.
    void Send(CControlUI& anchor) {
        if (keyboard_) SendKeysWithMacros(*keyboard_, anchor);
        if (mouse_) {
            mouse_->WriteOwnKeyAssignments(0);
            mouse_->RefreshPage();
        }
    }
private:
    CTorvanelKeyboardDevice* keyboard_;
    CTorvanelMouseDevice* mouse_;
};

void AddNewMacro(CTorvanelUSBDevice& engine, CMacroControlUI& panel) {
    // The limit is checked before the library is asked to add anything.
    if (panel.Count() >= kMaxMacros) {
        Ask(panel, "message_text_32", kNotice);
        return;
    }
    NameAdded(engine, panel.AddMacro());
}

void Rename(CTorvanelUSBDevice& engine, CMacroControlUI& panel) {
    const RenameMacroResult result = panel.Library().RenameMacro(panel.Controls().Text("macro_edit_macroname"));
    // A negative index returns without any message.
    if (result.index < 0) return;
    if (result.writeFailed) {
        Ask(panel, "message_text_7", kNotice);
        return;
    }
    if (result.name.empty()) {
        Ask(panel, "message_text_5", kNotice);
        return;
    }
    // The edit is cleared only after a successful rename.
    panel.Controls().SetText("macro_edit_macroname", "");
    if (CKeySetControlUI* keys = FindKeySetPanel(engine)) keys->RenameMacroName(result.index, result.name);
    ReloadNameLists(engine);
}

void Import(CTorvanelUSBDevice& engine, CMacroControlUI& panel) {
    const std::string path = ChooseMacroFile(OwnerOf(panel), false);
    if (!path.empty()) ImportMacroFile(&engine, panel, path);
}

void Export(CMacroControlUI& panel) {
    // Nothing is selected, so no file dialog opens.
    if (panel.Library().GetSelectedMacro() < 0) return;
    const std::string path = ChooseMacroFile(OwnerOf(panel), true);
    if (path.empty()) return;
    // Saving first puts the panel's unsaved rows into the exported file.
    panel.SaveMacro();
    if (panel.Library().ExportMacro(path) < 0) Ask(panel, "message_text_34", kNotice);
}

}  // namespace

CMacroControlUI* FindMacroPanel(CTorvanelUSBDevice& engine) {
    CControlUI* control = engine.FindSubControl("MacroControlItem");
    return control ? static_cast<CMacroControlUI*>(control->GetInterface(CMacroControlUI::kClassName)) : nullptr;
}

MacroFileCheck CheckMacroFile(const std::string& path) {
    const Json::Value doc = ReadJsonValue(path);
    // A null document counts as unreadable; any other value that is not an object counts as not a
    // macro.
    if (!doc.isObject()) return doc.isNull() ? MacroFileCheck::Unreadable : MacroFileCheck::NotMacro;
    const Json::Value& events = MemberOf(doc, "Events");
    if (!events.isArray()) return MacroFileCheck::NotMacro;
    if (ArraySize(events) > kMaxMacroEvents) return MacroFileCheck::TooManyEvents;
    for (const Json::Value& event : events) {
        if (!event.isObject()) return MacroFileCheck::NotMacro;
        const Json::Value& type = MemberOf(event, "Type");
        const Json::Value& button = MemberOf(event, "Button");
        const Json::Value& action = MemberOf(event, "Action");
        // Type and Button must be integers and Action a string; Delay may be missing, a string or
        // a number.
        if (!type.isIntegral() || !button.isIntegral() || !action.isString()) return MacroFileCheck::NotMacro;
        const Json::Value& delay = MemberOf(event, "Delay");
        if (!delay.isNull() && !delay.isString() && !delay.isNumeric()) return MacroFileCheck::NotMacro;
    }
    return MacroFileCheck::Ok;
}

std::string ImportMacroFile(CTorvanelUSBDevice* engine, CMacroControlUI& panel, const std::string& path) {
    switch (CheckMacroFile(path)) {
    case MacroFileCheck::Ok: break;
    case MacroFileCheck::Unreadable: Ask(panel, "message_text_30", kNotice); return {};
    // Unreadable and malformed files get the same message.
    case MacroFileCheck::NotMacro: Ask(panel, "message_text_30", kNotice); return {};
    case MacroFileCheck::TooManyEvents: Ask(panel, "message_text_31", kNotice); return {};
    }
    // The count limit is checked only after the file passes, so a bad file reports the file error
    // first.
    if (panel.Count() >= kMaxMacros) {
        Ask(panel, "message_text_32", kNotice);
        return {};
    }
    const std::string name = panel.Library().ImportMacro(path);
    if (name.empty()) {
        Ask(panel, "message_text_34", kNotice);
        return {};
    }
    panel.OnMacroSelected();
    // With a null engine the macro is imported, but the page's name lists are not updated.
    if (engine) NameAdded(*engine, name);
    return name;
}

int DeleteSelectedMacro(CTorvanelUSBDevice& engine, CMacroControlUI& panel) {
    const int index = panel.Library().GetSelectedMacro();
    if (index < 0) return 0;
    // The first confirmation names the macro; a second one follows only when keys use it.
    if (AskText(panel, NamedQuestion("message_text_4", panel.ItemText(index)), kQuestion) != 1) return 0;
    PageKeys pageKeys(engine);
    std::vector<KeyListEntry> keys = pageKeys.List();
    bool used = false;
    // A key uses the macro when its assignment is a macro code whose second element equals the
    // index being deleted.
    for (const KeyListEntry& entry : keys) used = used || (IsMacroCode(entry.assignment) && entry.assignment[1] == index);
    if (used && Ask(panel, "message_text_2", kQuestion) != 1) return 0;
    bool changed = false;
    // Keys stay pointed at the same macros after the deletion. Example: when macro 2 is deleted,
    // keys on 2 get their default assignment, keys on 3 move to 2 and keys on 1 keep 1.
    for (KeyListEntry& entry : keys) {
        if (!IsMacroCode(entry.assignment)) continue;
        if (entry.assignment[1] == index) {
            entry.assignment = entry.defaultAssignment;
            changed = true;
        } else if (entry.assignment[1] > index) {
            --entry.assignment[1];
            changed = true;
        }
    }
    // The renumbered keys are stored before the library deletes the macro.
    if (changed) pageKeys.Store(keys);
    if (panel.Library().DeleteMacro() < 0) return 0;
    panel.OnMacroSelected();
    if (CKeySetControlUI* keyPanel = FindKeySetPanel(engine)) keyPanel->RemoveMacroName(index);
    ReloadNameLists(engine);
    // The keys are sent only after the name lists are reloaded, and only when a key changed.
    if (changed) pageKeys.Send(panel);
    // Once the last macro is gone, the event controls are disabled.
    if (panel.Count() == 0) panel.EnableEventControls(false);
    return 1;
}

bool InsertFromMenu(CMacroControlUI& panel, const std::string& item) {
    for (const MenuInsert& insert : kMenuInserts) {
        if (item != insert.item) continue;
        panel.InsertMouseEvent(insert.message, insert.variant);
        // The click's release follows its press within one save.
        if (insert.click) panel.InsertMouseEvent(insert.message + 1, insert.variant);
        panel.SaveMacro();
        return true;
    }
    // False for items not in the table, so the caller can handle them elsewhere.
    return false;
}

void HandleMacroNotify(CTorvanelUSBDevice& engine, CMacroControlUI& panel, const std::string& type,
                       const std::string& name) {
    if (type == "itemselect" && name == "macro_name_list") return panel.OnMacroSelected();
    if (type == "killfocus" && name == "macro_delay") {
        panel.SaveMacro();
        return;
    }
    // Apart from the list selection and the delay edit, only clicks act here; anything else is
    // ignored.
    if (type != "click") return;
    if (name == "macro_btn_name_add") return AddNewMacro(engine, panel);
    if (name == "macro_btn_name_sub") {
        DeleteSelectedMacro(engine, panel);
        return;
    }
    if (name == "macro_btn_name_edit") return Rename(engine, panel);
    if (name == "macro_btn_save") {
        const int saved = panel.SaveMacro();
        // A negative result shows an error, a positive one the saved notice, and 0 shows nothing.
        if (saved < 0) Ask(panel, "message_text_34", kNotice);
        if (saved > 0) panel.ShowSavedNotice();
        return;
    }
    if (name == "macro_btn_cancel") return panel.OnMacroSelected();
    if (name == "macro_btn_import") return Import(engine, panel);
    if (name == "macro_btn_export") return Export(panel);
    for (const RowMoveButton& button : kRowMoveButtons) {
        if (name != button.name) continue;
        panel.MoveSelectedRow(button.move);
        panel.SaveMacro();
        return;
    }
    if (name == "macro_btn_delete") {
        // Without a selected row nothing is deleted or saved.
        if (panel.SelectedRow() < 0) return;
        panel.DeleteSelectedRow();
        panel.SaveMacro();
        return;
    }
    if (name == "macro_btn_deleteall") {
        panel.DeleteAllRows();
        panel.SaveMacro();
        return;
    }
    for (const MoveButton& button : kMoveButtons) {
        if (name != button.name) continue;
        panel.InsertMouseEvent(0x200, static_cast<int>(button.direction));
        panel.SaveMacro();
        return;
    }
}
