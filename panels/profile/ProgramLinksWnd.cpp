/*
 * A dialog window that lists a profile's program links, each with a remove button, and adds links
 * from a combo of running programs or from a program file. Open fills the window from the choice.
 * Notify edits the window's own copy in links_ and calls ShowLinks to rebuild the rows after each
 * change. Save copies links_ to the result target before Close(1). EditProgramLinks creates a
 * window that deletes itself, runs it modally, and returns the links or nullopt.
 */
#include "panels/profile/ProgramLinksWnd.h"

#include <filesystem>

#include "panels/profile/ProfileDialogs.h"
#include "toolkit/Button.h"
#include "toolkit/Combo.h"
#include "toolkit/Label.h"
#include "toolkit/List.h"
#include "toolkit/PaintManager.h"

using namespace DuiLib;

namespace {
constexpr const char kListName[] = "programs_linked_list";
constexpr const char kEmptyLabelName[] = "programs_empty_label";
constexpr const char kRunningComboName[] = "programs_running_combo";
constexpr const char kRemovePrefix[] = "programs_remove_btn_";
constexpr int kRowHeight = 32;

// The window class is preferred; otherwise the file name of the executable is used.
std::string DisplayName(const WindowProgram& program) {
    if (!program.windowClass.empty()) return program.windowClass;
    return std::filesystem::path(program.executable).filename().string();
}

// "name  (path)" or the name alone when the path says nothing more.
std::string RowText(const ProgramLink& link) {
    // For example, name "firefox" with executable "/usr/bin/firefox" gives "firefox
    // (/usr/bin/firefox)".
    if (link.executable.empty() || link.executable == link.name) return link.name;
    return link.name + "  (" + link.executable + ")";
}

CComboUI* RunningCombo(CPaintManagerUI& manager) {
    CControlUI* control = manager.FindControl(kRunningComboName);
    return control ? static_cast<CComboUI*>(control->GetInterface("Combo")) : nullptr;
}
}  // namespace

ProgramLink LinkOfRunningProgram(const WindowProgram& program) {
    // The fields are given in ProgramLink's order: executable, window class, readable name.
    return {program.executable, program.windowClass, DisplayName(program)};
}

ProgramLink LinkOfProgramFile(const std::string& path) {
    // A file link has an empty window class, so only its executable identifies it.
    return {path, "", std::filesystem::path(path).filename().string()};
}

void CProgramLinksWnd::Open(HWND owner, int dpi, const ProgramLinksChoice& choice) {
    Create(owner, "ProgramLinksWnd", WS_POPUP, WS_EX_TOOLWINDOW);
    m_pm.SetDPI(dpi);
    links_ = choice.links;
    running_ = choice.running;
    if (CControlUI* name = FindControl("programs_profile_name")) name->SetText(choice.profileName);
    // Only a Wayland session without X hides the running-program row; every other source shows it.
    const bool canFollow = choice.source != ActiveWindowSource::WaylandWithoutX;
    // Without a way to follow windows, the open windows are no choice: the note takes their place.
    for (const char* name : {"programs_running_label", "programs_running_row"})
        if (CControlUI* control = FindControl(name)) control->SetVisible(canFollow);
    if (CControlUI* note = FindControl("programs_wayland_note")) note->SetVisible(!canFollow);
    if (CComboUI* combo = RunningCombo(m_pm)) {
        for (const WindowProgram& program : running_) {
            auto* item = new CListLabelElementUI;
            item->SetResourceText(false);
            item->SetText(RowText(LinkOfRunningProgram(program)));
            item->SetFixedHeight(kRowHeight);
            combo->Add(item);
        }
        // The first running program is preselected. With none, the combo and the add button are
        // disabled, so that button cannot act on an empty list.
        if (!running_.empty()) combo->SelectItem(0, false, false);
        combo->SetEnabled(!running_.empty());
    }
    if (CControlUI* add = FindControl("programs_add_running_btn")) add->SetEnabled(!running_.empty());
    ShowLinks();
    CenterWindow();
}

void CProgramLinksWnd::ShowLinks() {
    CControlUI* listControl = FindControl(kListName);
    auto* list = listControl ? static_cast<CContainerUI*>(listControl->GetInterface("Container")) : nullptr;
    if (!list) return;
    // Row 0 is the empty label; the rows after it are rebuilt.
    while (list->GetCount() > 1) list->RemoveAt(list->GetCount() - 1);
    if (CControlUI* empty = FindControl(kEmptyLabelName)) empty->SetVisible(links_.empty());
    for (size_t i = 0; i < links_.size(); ++i) {
        auto* row = new CHorizontalLayoutUI;
        row->SetFixedHeight(kRowHeight);
        row->SetChildVAlign(DT_VCENTER);
        row->SetChildPadding(8);
        auto* label = new CLabelUI;
        label->SetResourceText(false);
        label->SetText(RowText(links_[i]));
        label->SetToolTip(RowText(links_[i]));
        label->SetAttribute("endellipsis", "true");
        label->SetAttribute("textcolor", "#FFE8EAF0");
        auto* remove = new CButtonUI;
        // The button name carries the row's position in links_, and Notify parses it back. Because
        // every change rebuilds all rows, the positions stay in step after a removal.
        remove->SetName(kRemovePrefix + std::to_string(i));
        remove->SetResourceText(true);
        remove->SetText("profile_programs_remove");
        remove->SetFixedWidth(96);
        remove->SetFixedHeight(28);
        row->Add(label);
        row->Add(remove);
        list->Add(row);
    }
    list->NeedUpdate();
}

void CProgramLinksWnd::AddLink(const ProgramLink& link) {
    // A link with neither an executable nor a window class is ignored. A duplicate is one with the
    // same executable and class; names are not compared.
    if (link.executable.empty() && link.windowClass.empty()) return;
    for (const ProgramLink& known : links_)
        if (known.executable == link.executable && known.windowClass == link.windowClass) return;
    links_.push_back(link);
    ShowLinks();
}

void CProgramLinksWnd::Notify(TNotifyUI& msg) {
    if (msg.sType == DUI_MSGTYPE_CLICK && msg.pSender) {
        const std::string name = msg.pSender->GetName();
        if (name == "confirm_btn") {
            // The links are copied out before Close, because a window that deletes itself is gone
            // after its last message.
            if (result_) *result_ = links_;
            return Close(1);
        }
        if (name == "cancel_btn" || name == "closebtn") return Close(0);
        if (name == "programs_add_running_btn") {
            CComboUI* combo = RunningCombo(m_pm);
            const int index = combo ? combo->GetCurSel() : -1;
            if (index >= 0 && index < static_cast<int>(running_.size())) AddLink(LinkOfRunningProgram(running_[index]));
            return;
        }
        if (name == "programs_add_file_btn") {
            const std::string path = ChooseProgramFile(GetHWND());
            if (!path.empty()) AddLink(LinkOfProgramFile(path));
            return;
        }
        if (name.rfind(kRemovePrefix, 0) == 0) {
            // sizeof counts the prefix's terminating null, hence the -1. For example,
            // "programs_remove_btn_2" gives 2, and an index past the end removes nothing.
            const size_t index = std::stoul(name.substr(sizeof kRemovePrefix - 1));
            if (index < links_.size()) links_.erase(links_.begin() + static_cast<long>(index));
            // The row that sent this click goes with the list; rebuild once the click is done.
            m_pm.SendNotify(msg.pSender, "programs_rebuild", 0, 0, true);
            return;
        }
    }
    // The deferred notification sent after a removal arrives here and rebuilds the rows.
    if (msg.sType == "programs_rebuild") return ShowLinks();
    // Every other message falls through to the base window.
    WindowImplBase::Notify(msg);
}

void CProgramLinksWnd::OnFinalMessage(HWND) {
    // Only a window with deleteOnClose_ set deletes itself; with it off, the caller keeps
    // ownership of the object.
    if (deleteOnClose_) delete this;
}

std::optional<std::vector<ProgramLink>> EditProgramLinks(HWND owner, int dpi, const ProgramLinksChoice& choice) {
    auto* window = new CProgramLinksWnd();
    window->SetDeleteOnClose(true);
    window->Open(owner, dpi, choice);
    // The window deletes itself after its last message: "Save" leaves the links here first.
    std::vector<ProgramLink> links;
    window->SetResultTarget(&links);
    // Only confirm_btn closes with 1. Cancel and the close button close with 0, which returns
    // nullopt.
    if (window->ShowModal() != 1) return std::nullopt;
    return links;
}
