/*
 * Runs the macro editor panel, which holds two lists. The name list "macro_name_list" is exposed
 * as IListView so that library_ can fill and select it. The event list "macro_action_list" has one
 * row per event, and each row holds a name label, an action label and a delay edit. A row's user
 * data is the event as styled JSON text, and that text is what Rows hands to the library on save.
 * The recorder and InsertMouseEvent add rows through IMacroEventRows. Two timers, one for
 * scrolling to the selection and one for hiding the saved notice, are handled one-shot in DoEvent.
 */
#include "panels/macro/MacroControlUI.h"

#include <QPoint>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

#include "engines/device/KeyCodeTables.h"
#include "input/KeyCaptureTable.h"
#include "store/JsonAccess.h"
#include "store/JsonFile.h"
#include "toolkit/ControlFactory.h"
#include "toolkit/Label.h"
#include "toolkit/PaintManager.h"

using namespace DuiLib;

namespace {

constexpr int kNameItemHeight = 30;
constexpr int kRowHeight = 30;
// Upper limit ReadFixedDelay clamps the fixed-delay field to.
constexpr int kMaxFixedDelay = 65535;
constexpr const char* kRowName = "macro_action";

// Colours of the row styles: keyboard and mouse names, press and release, plain text.
constexpr const char* kKeyboardNameColour = "#FFE8EAF0";
constexpr const char* kMouseNameColour = "#FF7FD4FF";
constexpr const char* kDownColour = "#FF4CD964";
constexpr const char* kUpColour = "#FFFF9F43";
constexpr const char* kPlainTextColour = "#FFB8BFCC";

// A mouse event name is matched either by button mask (code < 0) or by down bit plus type (button
// -1, since a move's Button holds its distance).
struct MouseName {
    int type;
    int button;  // -1: any
    int code;    // (0x80 for "down") + Type for moves, -1 for buttons
    const char* name;
};
// The move codes are the same values InsertMouseEvent splits into Action (bit 0x80) and Type, so
// 0x84 and 0x04 are the down and up forms of one type.
constexpr MouseName kMouseNames[] = {
    {kMacroTypeMouseButton, 0x01, -1, "mouse_key_left"},    {kMacroTypeMouseButton, 0x02, -1, "mouse_key_right"},
    {kMacroTypeMouseButton, 0x04, -1, "mouse_key_middle"},  {kMacroTypeMouseButton, 0x10, -1, "mouse_key_forward"},
    {kMacroTypeMouseButton, 0x08, -1, "mouse_key_back"},    {kMacroTypeMouseMoveX, -1, 0x84, "mouse_move_to_left_text"},
    {kMacroTypeMouseMoveX, -1, 0x04, "mouse_move_to_right_text"}, {kMacroTypeMouseMoveY, -1, 0x85, "mouse_move_to_up_text"},
    {kMacroTypeMouseMoveY, -1, 0x05, "mouse_move_to_down_text"},
};

// The row's event object; a row without one gives an empty object.
Json::Value EventOfRow(const CControlUI& row) {
    Json::Value event = ParseJsonText(row.GetUserData());
    return event.isObject() ? event : Json::Value(Json::objectValue);
}

// Reads an integer member leniently. An unsigned value above the int range keeps its low 31 bits,
// e.g. 0x80000001 gives 1. A string goes through atoi, so "12ms" gives 12 and "abc" gives 0. A
// missing member or any other kind gives 0.
int IntMember(const Json::Value& event, const char* key) {
    const Json::Value& value = MemberOf(event, key);
    if (value.isInt()) return value.asInt();
    if (value.isUInt()) return static_cast<int>(value.asUInt() & 0x7FFFFFFF);
    if (value.isString()) return std::atoi(value.asCString());
    return 0;
}

// StyledWriter output is indented and multi-line. This text is what rows keep as user data and
// what SaveMacro passes on.
std::string EventText(const Json::Value& event) {
    Json::StyledWriter writer;
    return writer.write(event);
}

// Only the exact string "down" counts as a press; a missing or differently spelled Action is
// treated as a release.
bool IsDown(const Json::Value& event) {
    const Json::Value& action = MemberOf(event, "Action");
    return action.isString() && action.asString() == "down";
}

}  // namespace

// Keyboard events search kKeyboardCodeTable, using only rows whose code[0] is 0x20. Modifiers are
// matched in rows [0, kModifierRows) by code[1], and keys in the rows after by code[2]; in both
// cases the other byte must be 0. The first match wins. Mouse events use kMouseNames.
std::string MacroEventName(int type, int button, bool down) {
    if (type == kMacroTypeKey || type == kMacroTypeModifier) {
        const size_t first = type == kMacroTypeKey ? kModifierRows : 0;
        const size_t end = type == kMacroTypeKey ? kKeyboardCodeTable.size() : kModifierRows;
        for (size_t row = first; row < end; ++row) {
            const KeyAssignment& code = kKeyboardCodeTable[row].code;
            if (code[0] != 0x20) continue;
            if (type == kMacroTypeKey ? (code[1] == 0 && code[2] == button) : (code[1] == button && code[2] == 0))
                return kKeyboardCodeTable[row].textKey;
        }
        return {};
    }
    // For a move, the press flag selects the direction: a down event of type t gives 0x80 + t and
    // an up event gives t.
    const int code = (down ? 0x80 : 0) + type;
    for (const MouseName& row : kMouseNames) {
        if (row.type != type) continue;
        // Button rows ignore down, so a press and a release share one name.
        if (row.code < 0 ? row.button == button : row.code == code) return row.name;
    }
    return {};
}

CMacroControlUI::CMacroControlUI() : controls_(*this) {}

CMacroControlUI::~CMacroControlUI() {
    // Stops this control's pending timers so none is delivered to a destroyed panel.
    if (m_pManager) m_pManager->KillTimer(this);
}

std::string CMacroControlUI::GetClass() const { return kClassName; }

void* CMacroControlUI::GetInterface(const std::string& name) {
    if (name == kClassName) return this;
    return CHorizontalLayoutUI::GetInterface(name);
}

void CMacroControlUI::DoEvent(TEventUI& event) {
    // Both timers are one-shot: each is killed before its action runs. Scrolling happens only if a
    // row is still selected.
    if (event.Type == UIEVENT_TIMER && event.wParam == kTimerScrollToSelection) {
        if (m_pManager) m_pManager->KillTimer(this, kTimerScrollToSelection);
        if (CListUI* list = EventList(); list && list->GetCurSel() >= 0) list->EnsureVisible(list->GetCurSel());
        return;
    }
    if (event.Type == UIEVENT_TIMER && event.wParam == kTimerHideSavedNotice) {
        if (m_pManager) m_pManager->KillTimer(this, kTimerHideSavedNotice);
        if (CControlUI* notice = controls_.Find("macro_saved_notice")) notice->SetVisible(false);
        return;
    }
    CHorizontalLayoutUI::DoEvent(event);
}

// The name list is emptied before LoadMacroList refills it through this IListView, so loading
// twice does not double it. The rows and event controls stay empty and disabled until a macro is
// selected.
void CMacroControlUI::BindEngine(const std::string& userDataFolder, CTorvanelUSBDevice* engine) {
    engine_ = engine;
    library_.SetMacroFolder(userDataFolder);
    if (CListUI* list = NameList()) list->RemoveAll();
    library_.LoadMacroList();
    DeleteAllRows();
    EnableEventControls(false);
    SetRecordingState(false);
}

// ---- library --------------------------------------------------------------------------------

void CMacroControlUI::EnableEventControls(bool enabled) {
    // These controls act on a selected macro's events.
    for (const char* name : {"macro_action_layout", "mouse_move_layout", "macro_btn_export", "macro_btn_name_sub",
                             "macro_btn_name_edit"})
        controls_.SetEnabled(name, enabled);
}

void CMacroControlUI::OnMacroSelected() {
    const int selected = library_.GetSelectedMacro();
    // With no selection, or an item without user data, the rows are cleared but the event controls
    // keep their current enabled state.
    if (selected < 0 || ItemData(selected).empty()) {
        DeleteAllRows();
        return;
    }
    EnableEventControls(true);
    LoadRows(library_.LoadMacroFile(library_.MacroFilePath(selected)));
}

std::string CMacroControlUI::AddMacro() { return library_.AddMacro(); }

// The library may rewrite the rows (stored delay text and event JSON), and the loop copies that
// back into the row widgets.
int CMacroControlUI::SaveMacro() {
    std::vector<MacroRow> rows = Rows();
    const int result = library_.SaveMacro(rows);
    // The fields show what was stored (an empty one "0", a clamped one its limit).
    for (size_t i = 0; i < rows.size(); ++i) {
        CControlUI* row = RowAt(static_cast<int>(i));
        // Stops early if the list has fewer rows than were saved.
        if (!row) break;
        row->SetUserData(rows[i].eventJson);
        if (auto* container = static_cast<CContainerUI*>(row->GetInterface("Container")))
            if (CControlUI* delay = container->GetItemAt(2)) delay->SetText(rows[i].delayText);
    }
    return result;
}

void CMacroControlUI::ShowSavedNotice() {
    CControlUI* notice = controls_.Find("macro_saved_notice");
    if (!notice) return;
    notice->SetVisible(true);
    if (m_pManager) {
        // Killing the timer before setting it makes each save restart the full kSavedNoticeMs.
        // Without a paint manager, the notice stays visible.
        m_pManager->KillTimer(this, kTimerHideSavedNotice);
        m_pManager->SetTimer(this, kTimerHideSavedNotice, kSavedNoticeMs);
    }
}

bool CMacroControlUI::SavedNoticeShown() const {
    const CControlUI* notice = controls_.Find("macro_saved_notice");
    return notice && notice->IsVisible();
}

// ---- rows -----------------------------------------------------------------------------------

CControlUI* CMacroControlUI::RowAt(int index) const {
    CListUI* list = EventList();
    // Returns nullptr when the list is missing or the index is out of range, so callers need no
    // bounds check.
    return list && index >= 0 && index < list->GetCount() ? list->GetItemAt(index) : nullptr;
}

void CMacroControlUI::ShowEvent(CControlUI& row, const Json::Value& event) {
    auto* container = static_cast<CContainerUI*>(row.GetInterface("Container"));
    // A row without its three children (name, action, delay) is left untouched, including its user
    // data.
    if (!container || container->GetCount() < 3) return;
    const int type = IntMember(event, "Type");
    const int button = IntMember(event, "Button");
    const bool down = IsDown(event);
    const bool keyboard = type == kMacroTypeKey || type == kMacroTypeModifier;
    const bool move = type == kMacroTypeMouseMoveX || type == kMacroTypeMouseMoveY;
    CControlUI* name = container->GetItemAt(0);
    name->SetAttribute("textcolor", keyboard ? kKeyboardNameColour : kMouseNameColour);
    name->SetText(MacroEventName(type, button, down));
    CControlUI* action = container->GetItemAt(1);
    // A move row's action column shows its distance, which is the low byte of Button: 300 shows as
    // 44, in plain text. A button or key row shows a press/release language key in the down or up
    // colour.
    if (move) {
        action->SetResourceText(false);
        action->SetAttribute("textcolor", kPlainTextColour);
        action->SetText(std::to_string(button & 0xFF));
    } else {
        action->SetResourceText(true);
        action->SetAttribute("textcolor", down ? kDownColour : kUpColour);
        action->SetText(down ? "macro_action_down" : "macro_action_up");
    }
    // The delay edit shows MacroDelayMs of the event's Delay. The user data keeps the event as
    // given, so its Delay may still be a string.
    container->GetItemAt(2)->SetText(std::to_string(MacroDelayMs(MemberOf(event, "Delay"))));
    row.SetUserData(EventText(event));
}

void CMacroControlUI::InsertEventRow(int index, const Json::Value& event) {
    CListUI* list = EventList();
    if (!list) return;
    // Builds the row's three children before ShowEvent, because ShowEvent needs at least three
    // items.
    auto* row = new CListContainerElementUI;
    row->SetName(kRowName);
    row->SetAttribute("height", std::to_string(kRowHeight));
    row->SetAttribute("childpadding", "4");
    row->SetAttribute("menu", "true");
    auto* name = new CLabelUI;
    name->SetAttribute("textpadding", "3,0,0,0");
    name->SetAttribute("endellipsis", "true");
    name->SetResourceText(true);
    auto* action = new CLabelUI;
    action->SetAttribute("width", "72");
    auto* delay = new CEditUI;
    delay->SetName("macro_delay");
    delay->SetAttribute("width", "120");
    delay->SetAttribute("height", "25");
    delay->SetAttribute("padding", "0,2,4,0");
    delay->SetAttribute("bkcolor", "#FF444444");
    delay->SetAttribute("textcolor", kPlainTextColour);
    delay->SetAttribute("resourcetext", "false");
    // The delay edit accepts at most six digits; the save result decides what is finally shown.
    delay->SetMaxChar(6);
    delay->SetNumberOnly(true);
    row->Add(name);
    row->Add(action);
    row->Add(delay);
    // The index is clamped: -1 inserts at the top, and anything past the end appends.
    list->AddAt(row, std::clamp(index, 0, list->GetCount()));
    ShowEvent(*row, event);
}

Json::Value CMacroControlUI::RowEvent(int index) const {
    CControlUI* row = RowAt(index);
    // Returns an empty object for a missing row, the same as for a row whose user data is not an
    // object.
    return row ? EventOfRow(*row) : Json::Value(Json::objectValue);
}

void CMacroControlUI::SetRowEvent(int index, const Json::Value& event) {
    if (CControlUI* row = RowAt(index)) ShowEvent(*row, event);
}

int CMacroControlUI::RowCount() const {
    CListUI* list = EventList();
    return list ? list->GetCount() : 0;
}

int CMacroControlUI::SelectedRow() const {
    CListUI* list = EventList();
    return list ? list->GetCurSel() : -1;
}

void CMacroControlUI::SelectRow(int index) {
    if (CListUI* list = EventList()) list->SelectItem(index, false, false);
}

void CMacroControlUI::ScrollToSelectionSoon() {
    // The scroll happens in DoEvent when kTimerScrollToSelection fires; without a paint manager it
    // never happens.
    if (m_pManager) m_pManager->SetTimer(this, kTimerScrollToSelection, kScrollDelayMs);
}

RECT CMacroControlUI::StopButtonRect() const {
    CControlUI* stop = controls_.Find("macro_btn_stopredio");
    // Returns an empty rect unless the stop button is visible and has a widget; SetRecordingState
    // shows it only while recording.
    if (!stop || !stop->IsVisible() || !stop->HasWidget()) return {};
    QWidget* widget = stop->GetWidget();
    // The widget's top-left corner is mapped to global coordinates, so the result is in screen
    // space.
    const QPoint topLeft = widget->mapToGlobal(QPoint(0, 0));
    return {topLeft.x(), topLeft.y(), topLeft.x() + widget->width(), topLeft.y() + widget->height()};
}

void CMacroControlUI::LoadRows(const std::vector<MacroRow>& rows) {
    // Rows whose JSON is not an object are skipped. The rest are appended in file order, so the
    // displayed index can be lower than the stored one.
    DeleteAllRows();
    for (const MacroRow& row : rows) {
        Json::Value event = ParseJsonText(row.eventJson);
        if (!event.isObject()) continue;
        // Overriding Delay makes the delay edit show the row's delay text rather than whatever the
        // JSON held.
        event["Delay"] = row.delayText;  // the clamped value the file is shown with
        InsertEventRow(RowCount(), event);
    }
}

std::vector<MacroRow> CMacroControlUI::Rows() const {
    std::vector<MacroRow> rows;
    for (int i = 0; i < RowCount(); ++i) {
        CControlUI* row = RowAt(i);
        // No null check on row is needed, because i stays below RowCount.
        auto* container = static_cast<CContainerUI*>(row->GetInterface("Container"));
        // The delay is the edit's current text, including unsaved typing. It falls back to "0" for
        // a row without the edit.
        const std::string delay = container && container->GetCount() > 2 ? container->GetItemAt(2)->GetText() : "0";
        rows.push_back({delay, row->GetUserData()});
    }
    return rows;
}

void CMacroControlUI::DeleteAllRows() {
    if (CListUI* list = EventList()) list->RemoveAll();
}

void CMacroControlUI::DeleteSelectedRow() {
    CListUI* list = EventList();
    const int selected = SelectedRow();
    if (!list || selected < 0) return;
    // The removed row's neighbour is not selected afterwards.
    list->RemoveAt(selected);
}

void CMacroControlUI::MoveSelectedRow(MacroMove move) {
    // Worked example with 5 rows and row 2 selected: Up gives 1, Down gives 3, Top gives 0, Bottom
    // gives 4. From row 0, Up and Top do nothing. From row 4, Down and Bottom do nothing. With no
    // selection (-1), every move does nothing.
    const int s = SelectedRow();
    const int count = RowCount();
    int target = -1;
    switch (move) {
    case MacroMove::Up: target = s > 0 ? s - 1 : -1; break;
    case MacroMove::Down: target = s != -1 && s + 1 < count ? s + 1 : -1; break;
    case MacroMove::Top: target = s > 0 ? 0 : -1; break;
    case MacroMove::Bottom: target = s != -1 && s + 1 < count ? count - 1 : -1; break;
    }
    if (target < 0) return;
    Json::Value event = RowEvent(s);
    // Unsaved delay edits travel with the row.
    if (CControlUI* row = RowAt(s))
        if (auto* container = static_cast<CContainerUI*>(row->GetInterface("Container")); container && container->GetCount() > 2)
            event["Delay"] = container->GetItemAt(2)->GetText();
    // EventList cannot be null here, since a valid target implies rows exist. The row is removed
    // before reinsertion, so Bottom's count-1 equals the new count and the row is appended.
    EventList()->RemoveAt(s);
    InsertEventRow(target, event);
    SelectRow(target);
}

void CMacroControlUI::InsertMouseEvent(unsigned message, int variant) {
    struct ButtonMessage {
        unsigned down, up;
        int button;
    };
    constexpr ButtonMessage kButtons[] = {
        {0x201, 0x202, 0x01}, {0x204, 0x205, 0x02}, {0x207, 0x208, 0x04},
    };
    Json::Value event(Json::objectValue);
    // variant indexes the four distance edits in the order left, right, up, down. Values outside
    // 0–3 insert nothing.
    if (message == 0x200) {
        static constexpr const char* kDistanceEdits[] = {"mouse_x_left_edit", "mouse_x_right_edit", "mouse_y_up_edit",
                                                         "mouse_y_down_edit"};
        static constexpr int kMoveCodes[] = {0x84, 0x04, 0x85, 0x05};
        if (variant < 0 || variant > 3) return;
        // Only the low byte of the typed distance is kept: "300" becomes 44, and non-numeric text
        // becomes 0.
        const int distance = std::atoi(controls_.Text(kDistanceEdits[variant]).c_str()) & 0xFF;
        event["Action"] = (kMoveCodes[variant] & 0x80) ? "down" : "up";
        event["Button"] = distance;
        event["Type"] = kMoveCodes[variant] & 0x7F;
    } else {
        int button = -1;
        bool down = false;
        for (const ButtonMessage& row : kButtons) {
            // Each message pair gives the button mask; the first message of a pair is the press.
            if (message == row.down || message == row.up) {
                button = row.button;
                down = message == row.down;
            }
        }
        if (message == 0x20B || message == 0x20C) {
            // For this message pair, variant 0 means the forward button (0x10) and any other
            // variant means back (0x08).
            button = variant == 0 ? 0x10 : 0x08;
            down = message == 0x20B;
        }
        if (button < 0) return;
        event["Action"] = down ? "down" : "up";
        event["Button"] = button;
        event["Type"] = kMacroTypeMouseButton;
    }
    // The event limit is checked after the event is built. When the list is full, the call inserts
    // nothing and changes no selection.
    if (RowCount() >= kMaxMacroEvents) return;
    event["Delay"] = std::to_string(recorder_.FixedDelay());
    // The event goes just after the selected row. With nothing selected the index is 0, so it goes
    // to the top.
    const int at = SelectedRow() + 1;
    InsertEventRow(at, event);
    SelectRow(at);
}

// ---- recording ------------------------------------------------------------------------------

bool CMacroControlUI::FixedDelayChecked() const {
    COptionUI* check = controls_.Option("macro_check_time");
    return check && check->IsSelected();
}

int CMacroControlUI::ReadFixedDelay() {
    const std::string text = controls_.Text("macro_fixed_time_edit");
    // Worked examples: "70000" becomes 65535, "-5" and "" become 0, and "007" becomes 7. The field
    // is rewritten whenever its text differs from the value used.
    long value = std::strtol(text.c_str(), nullptr, 10);
    const long used = std::clamp<long>(value, 0, kMaxFixedDelay);
    if (used != value || text != std::to_string(used)) controls_.SetText("macro_fixed_time_edit", std::to_string(used));
    return static_cast<int>(used);
}

void CMacroControlUI::BeginRecording(int delayMode, RecordPlacement, uint32_t nowMs) {
    // Only fixed mode reads the field; other modes pass the recorder's previous fixed delay along.
    // The placement argument is not used.
    recorder_.Begin(delayMode, delayMode == kDelayFixed ? ReadFixedDelay() : recorder_.FixedDelay(), nowMs);
    SetRecordingState(true);
}

void CMacroControlUI::EndRecording() {
    // Leaves the recording state before saving, so the save sees the rows as recorded.
    SetRecordingState(false);
    SaveMacro();
}

void CMacroControlUI::SetRecordingState(bool recording) {
    recording_ = recording;
    // While recording, the macro names, the event list's mouse input and the row edit tabs are
    // locked, and start is swapped for stop.
    controls_.SetEnabled("macro_name_tab", !recording);
    if (CControlUI* list = controls_.Find("macro_action_list")) list->SetMouseEnabled(!recording);
    controls_.SetEnabled("macro_tab_macroaction_edit", !recording);
    controls_.SetEnabled("macro_tab_macrodelay_edit", !recording);
    controls_.SetVisible("macro_btn_starredio", !recording);
    controls_.SetVisible("macro_btn_stopredio", recording);
}

bool CMacroControlUI::OnKeyboardHook(RecordPlacement placement, unsigned keyMessage, const KeyboardHookRecord& record,
                                     uint32_t nowMs) {
    // The recorder writes its rows back through this panel as IMacroEventRows.
    return recorder_.OnKeyboard(placement, keyMessage, record, nowMs, *this);
}

bool CMacroControlUI::OnMouseHook(RecordPlacement placement, unsigned mouseMessage, const MouseHookRecord& record,
                                  uint32_t nowMs) {
    return recorder_.OnMouse(placement, mouseMessage, record, nowMs, *this);
}

// ---- IListView ------------------------------------------------------------------------------

int CMacroControlUI::Count() const {
    CListUI* list = NameList();
    return list ? list->GetCount() : 0;
}

void CMacroControlUI::AddItem(const std::string& text, const std::string& userData) {
    CListUI* list = NameList();
    if (!list) return;
    // Macro names are shown as plain text rather than language keys. The user data is what
    // OnMacroSelected requires to be non-empty.
    auto* item = new CListLabelElementUI;
    item->SetAttribute("height", std::to_string(kNameItemHeight));
    item->SetResourceText(false);
    item->SetText(text);
    item->SetUserData(userData);
    list->Add(item);
}

void CMacroControlUI::RemoveItem(int index) {
    CListUI* list = NameList();
    if (list && index >= 0 && index < list->GetCount()) list->RemoveAt(index);
}

std::string CMacroControlUI::ItemText(int index) const {
    CListUI* list = NameList();
    return list && index >= 0 && index < list->GetCount() ? list->GetItemAt(index)->GetText() : std::string();
}

void CMacroControlUI::SetItemText(int index, const std::string& text) {
    CListUI* list = NameList();
    if (list && index >= 0 && index < list->GetCount()) list->GetItemAt(index)->SetText(text);
}

std::string CMacroControlUI::ItemData(int index) const {
    CListUI* list = NameList();
    return list && index >= 0 && index < list->GetCount() ? list->GetItemAt(index)->GetUserData() : std::string();
}

void CMacroControlUI::SetItemData(int index, const std::string& userData) {
    CListUI* list = NameList();
    if (list && index >= 0 && index < list->GetCount()) list->GetItemAt(index)->SetUserData(userData);
}

int CMacroControlUI::SelectedIndex() const {
    CListUI* list = NameList();
    return list ? list->GetCurSel() : -1;
}

void CMacroControlUI::Select(int index, bool notify) {
    CListUI* list = NameList();
    if (!list) return;
    list->SelectItem(index, false, notify);
    // Without a window around the panel (tests, the page being built) nobody routes the
    // notification, so the selection is taken up here.
    if (notify && !m_pManager) OnMacroSelected();
}

void RegisterMacroControls() {
    // Lets layout files create the panel by the name "CMacroControlUI".
    CControlFactory::GetInstance()->RegistControl("CMacroControlUI", [] { return new CMacroControlUI(); });
}
