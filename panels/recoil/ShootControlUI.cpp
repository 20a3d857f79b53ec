/*
 * Hosts the recoil pattern editor. Gun and bullet option groups pick one bullet, whose x, y, delay
 * and direction controls are loaded from and stored into data_. SetUpShootPanel points data_ at
 * its folders and loads it before anything else. HandleNotify routes toolkit notifications:
 * selection changes reload the edits, leaving an edit stores the bullet, and buttons step bullets,
 * upload to the mouse engine, reset, import or export. File choice goes through a chooser that
 * SetShootFileChooser can replace.
 */
#include "panels/recoil/ShootControlUI.h"

#include <algorithm>

#include "engines/mouse/TorvanelMouseDevice.h"
#include "panels/profile/ProfileDialogs.h"
#include "toolkit/Button.h"
#include "toolkit/ControlFactory.h"
#include "toolkit/FileDialog.h"
#include "toolkit/PaintManager.h"

using namespace DuiLib;

namespace {

// A function-local static, so the chooser set by SetShootFileChooser and the one read by
// ChooseShootFile are the same object; while it is empty, the toolkit file dialog is used.
ShootFileChooser& Chooser() {
    static ShootFileChooser chooser;
    return chooser;
}

std::string ChooseShootFile(HWND owner, bool save) {
    if (Chooser()) return Chooser()(owner, save);
    return ShowFileDialog(owner, save, "Shoot Files(*.shoot)", "shoot");
}

// A missing edit reads as 0; otherwise the text is parsed by BulletNumberOfText.
int NumberOf(CControlUI* edit) { return edit ? BulletNumberOfText(edit->GetText()) : 0; }

constexpr int kNotice = 0;

// Falls back to 96 when the control has no paint manager.
int DpiOf(const CControlUI& control) { return control.GetManager() ? control.GetManager()->GetDPI() : 96; }

// Builds control names, e.g. Indexed("bullet_op_", 3) gives "bullet_op_3".
std::string Indexed(const char* prefix, int index) { return prefix + std::to_string(index); }

}  // namespace

void SetShootFileChooser(ShootFileChooser chooser) { Chooser() = std::move(chooser); }

std::string CShootControlUI::GetClass() const { return kClassName; }

void* CShootControlUI::GetInterface(const std::string& name) {
    if (name == kClassName) return this;
    return CHorizontalLayoutUI::GetInterface(name);
}

// nullptr when no sub-control has this name.
COptionUI* CShootControlUI::Option(const std::string& name) {
    CControlUI* control = FindSubControl(name);
    return control ? static_cast<COptionUI*>(control->GetInterface("Option")) : nullptr;
}

// Both folders are set before InitShootData reads them; selecting gun 0 and bullet 0 then fills
// the edits with the first bullet.
void CShootControlUI::SetUpShootPanel(const std::string& userFolder, const std::string& defaultFolder) {
    data_.SetShootFolder(userFolder);
    data_.SetShootDefaultFolder(defaultFolder);
    data_.InitShootData();
    SelectGun(0);
    SelectBullet(0);
}

void CShootControlUI::SelectGun(int gun) {
    // Clears every gun option before selecting one, so exactly the chosen index shows as selected.
    for (int i = 0; i < gunCount_; ++i)
        if (COptionUI* option = Option(Indexed("shoot_gun_op_", i))) option->Selected(false, false);
    // Out-of-range requests land on the nearest gun, e.g. -1 gives 0.
    gun_ = std::clamp(gun, 0, gunCount_ - 1);
    if (COptionUI* option = Option(Indexed("shoot_gun_op_", gun_))) option->Selected(true, false);
    if (CControlUI* control = Named("shoot_image_display_switch")) {
        // The tab page index follows the gun index, so page n shows gun n's image.
        if (auto* pages = static_cast<CTabLayoutUI*>(control->GetInterface("TabLayout"))) pages->SelectItem(gun_);
    }
}

void CShootControlUI::SelectBullet(int bullet) {
    for (int i = 0; i < bulletCount_; ++i)
        if (COptionUI* option = Option(Indexed("bullet_op_", i))) option->Selected(false, false);
    // The clamp makes "previous" on bullet 0 stay on 0 and "next" on the last bullet stay there.
    bullet_ = std::clamp(bullet, 0, bulletCount_ - 1);
    if (COptionUI* option = Option(Indexed("bullet_op_", bullet_))) option->Selected(true, false);
    // Shown one-based, e.g. bullet_ 0 shows "1".
    if (CControlUI* label = Named("bullet_select_index")) label->SetText(std::to_string(bullet_ + 1));
    // Refills the edits and direction boxes from data_ for the current gun and the new bullet.
    LoadBullet();
}

// The caption is a text key for the direction the box now means: checked x means left, unchecked
// means right.
void CShootControlUI::UpdateXCaption() {
    if (COptionUI* box = Option("bullet_x_check"))
        box->SetText(box->IsSelected() ? "mouse_move_to_left_text" : "mouse_move_to_right_text");
}

// Checked y means up, unchecked means down.
void CShootControlUI::UpdateYCaption() {
    if (COptionUI* box = Option("bullet_y_check"))
        box->SetText(box->IsSelected() ? "mouse_move_to_up_text" : "mouse_move_to_down_text");
}

void CShootControlUI::LoadBullet() {
    // With no bullet selected, the edits are left as they are.
    if (bullet_ < 0) return;
    const BulletValues values = data_.LoadBullet(gun_, bullet_);
    if (CControlUI* edit = Named("bullet_x_eidt")) edit->SetText(std::to_string(values.x));
    if (CControlUI* edit = Named("bullet_y_eidt")) edit->SetText(std::to_string(values.y));
    if (CControlUI* edit = Named("bullet_delay_eidt")) edit->SetText(std::to_string(values.delay));
    if (COptionUI* box = Option("bullet_x_check")) box->Selected(values.left, false);
    if (COptionUI* box = Option("bullet_y_check")) box->Selected(values.up, false);
    UpdateXCaption();
    UpdateYCaption();
}

// Gathers the three edits and both boxes into one BulletValues for the current gun and bullet; it
// returns data_'s result, or 0 when no bullet is selected.
int CShootControlUI::StoreBullet() {
    if (bullet_ < 0) return 0;
    BulletValues values;
    values.x = NumberOf(Named("bullet_x_eidt"));
    values.y = NumberOf(Named("bullet_y_eidt"));
    values.delay = NumberOf(Named("bullet_delay_eidt"));
    COptionUI* xBox = Option("bullet_x_check");
    COptionUI* yBox = Option("bullet_y_check");
    values.left = xBox && xBox->IsSelected();
    values.up = yBox && yBox->IsSelected();
    return data_.StoreBullet(gun_, bullet_, values);
}

// Refreshes the edits after an operation that changed data_, and passes that operation's result
// through unchanged.
int CShootControlUI::Reload(int result) {
    LoadBullet();
    return result;
}

// True when the notification belongs to this panel and was handled; false lets the caller route it
// elsewhere.
bool CShootControlUI::HandleNotify(CTorvanelMouseDevice& engine, const std::string& type, const std::string& name,
                                   int number, HWND owner) {
    if (type == "selectchanged") {
        if (name.starts_with("shoot_gun_op_") && number >= 0) {
            COptionUI* option = Option(name);
            if (option && !option->IsSelected()) return true;  // the cleared neighbour reports too
            // SelectGun does not touch the edits; the LoadBullet after it shows the same bullet
            // index of the new gun.
            SelectGun(number);
            LoadBullet();  // the bullet number stays when the gun changes
        } else if (name.starts_with("bullet_op_") && number >= 0) {
            COptionUI* option = Option(name);
            if (option && !option->IsSelected()) return true;
            SelectBullet(number);
        } else if (name == "bullet_x_check") {
            UpdateXCaption();
        } else if (name == "bullet_y_check") {
            UpdateYCaption();
        } else {
            return false;
        }
        return true;
    }
    if (type == "killfocus") {
        // Leaving any of the three edits stores the whole bullet, direction boxes included.
        if (name != "bullet_x_eidt" && name != "bullet_y_eidt" && name != "bullet_delay_eidt") return false;
        StoreBullet();
        return true;
    }
    if (type != "click") return false;
    if (name == "bullet_selected_prev") {
        SelectBullet(bullet_ - 1);
    } else if (name == "bullet_selected_next") {
        SelectBullet(bullet_ + 1);
    } else if (name == "shootdate_save_btn") {
        // Saving goes to the device through the engine the caller passes in.
        engine.UploadRecoilPatterns();
    } else if (name == "shootdate_reset_btn") {
        ResetGun();
    } else if (name == "shootdate_import_btn") {
        const std::string path = ChooseShootFile(owner, false);
        // An empty path ends the click with nothing imported.
        if (path.empty()) return true;
        const int imported = ImportGun(path);
        // The gun keeps its pattern; the user hears why.
        if (imported == kShootImportNotJson) AskProfileMessage(owner, DpiOf(*this), "shoot_import_not_json", true, kNotice);
        // Any other negative result is reported as a write failure; zero or positive results show
        // nothing.
        if (imported < 0 && imported != kShootImportNotJson)
            AskProfileMessage(owner, DpiOf(*this), "shoot_file_write_failed", true, kNotice);
    } else if (name == "shootdate_export_btn") {
        const std::string path = ChooseShootFile(owner, true);
        // An empty path skips the export; only a negative export result is reported.
        if (!path.empty() && ExportGun(path) < 0)
            AskProfileMessage(owner, DpiOf(*this), "shoot_file_write_failed", true, kNotice);
    } else {
        return false;
    }
    return true;
}

void RegisterShootControls() {
    // Registers the class name so the control factory can create this control by it.
    CControlFactory::GetInstance()->RegistControl("CShootControlUI", [] { return new CShootControlUI(); });
}
