#pragma once
// The dialog in which the user links a profile to programs: picked from the programs that have a
// window open, or as a program file. In a session that cannot tell which window is active it says
// so, and the links stay editable for the sessions that can.
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/ActiveWindowX11.h"
#include "store/ProfileList.h"
#include "toolkit/WindowBase.h"

struct ProgramLinksChoice {
    std::string profileName;
    std::vector<ProgramLink> links;
    std::vector<WindowProgram> running;
    ActiveWindowSource source = ActiveWindowSource::X11;
};

// The link a running program's window gives: its executable, its class and a readable name.
ProgramLink LinkOfRunningProgram(const WindowProgram& program);
// The link of a program file chosen by path.
ProgramLink LinkOfProgramFile(const std::string& path);

class CProgramLinksWnd : public DuiLib::WindowImplBase {
public:
    static constexpr const char* kLayout = "XML/CustomControlXML/profile/ProgramLinks.xml";

    std::string GetWindowClassName() const override { return "ProgramLinksWnd"; }
    std::string GetSkinFile() override { return kLayout; }
    void Notify(DuiLib::TNotifyUI& msg) override;
    void OnFinalMessage(DuiLib::HWND hwnd) override;

    // Creates the window over owner at dpi and shows the choice; the caller shows it.
    void Open(DuiLib::HWND owner, int dpi, const ProgramLinksChoice& choice);
    const std::vector<ProgramLink>& Links() const { return links_; }
    // Deletes the window object after its last message (the modal helper's use); tests keep it.
    void SetDeleteOnClose(bool on) { deleteOnClose_ = on; }
    // Where "Save" leaves the links before the window closes.
    void SetResultTarget(std::vector<ProgramLink>* target) { result_ = target; }

private:
    void ShowLinks();
    void AddLink(const ProgramLink& link);

    std::vector<ProgramLink> links_;
    std::vector<WindowProgram> running_;
    bool deleteOnClose_ = false;
    std::vector<ProgramLink>* result_ = nullptr;
};

// Shows the dialog modally; the links when the user saved them, nothing when cancelled.
std::optional<std::vector<ProgramLink>> EditProgramLinks(DuiLib::HWND owner, int dpi, const ProgramLinksChoice& choice);
