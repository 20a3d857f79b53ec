// After a language change the mouse page's button list, whose texts are resolved when they are
// set, reads in the new language once the pages are relabelled.
#include "app/language/DevicePageLabels.h"
#include "panels/controls/PanelControls.h"
#include "panels/keyset/KeySetControlUI.h"
#include "panels/lighting/LightingControls.h"
#include "panels/macro/MacroControlUI.h"
#include "panels/profile/DeviceProfileUI.h"
#include "panels/recoil/ShootControlUI.h"
#include "tests/engines/mouse/MouseEngineFixture.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/List.h"
#include "toolkit/ResourceManager.h"

using namespace DuiLib;
using namespace mousetest;

namespace {

// Everything the mouse page's layout asks the control factory for.
constexpr void (*kPageControlRegistrations[])() = {RegisterMouseControls,   RegisterPanelControls, RegisterLightingControls,
                                                   RegisterProfileControls, RegisterKeySetControls, RegisterMacroControls,
                                                   RegisterShootControls};

// Runs on the mouse engine fixture and also registers every factory in the table, so that each
// control the page layout names can be created.
class MousePageLabels : public MouseEngineTest {
protected:
    void SetUp() override {
        MouseEngineTest::SetUp();
        for (const auto registerControls : kPageControlRegistrations) registerControls();
    }
    void TearDown() override {
        // The page's command channel is disconnected before the window that holds the page is
        // deleted; page_ stays null when the test failed before finding the page.
        if (page_) page_->CommandChannel().SetConnected(false);
        delete window_;
        MouseEngineTest::TearDown();
    }
    static void UseLanguageFile(const char* file) {
        // Reloading all text is what makes controls that already exist resolve their keyed texts
        // again in the new file.
        ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(CPaintManagerUI::GetResourcePath() + file));
        CPaintManagerUI::ReloadAllText();
    }
    // The first row's tool tip: "Key: " and what the button does, in the language of the moment.
    std::string FirstRowTip() const {
        // A missing control, a control that is not a list, or an empty list all give an empty
        // string, so the prefix checks fail instead of crashing.
        auto* list = dynamic_cast<CListUI*>(window_->GetPaintManager()->FindControl("device_setkeyinfo_list"));
        return list && list->GetCount() > 0 ? list->GetItemAt(0)->GetToolTip() : std::string();
    }

    ToolkitTest::RecordingWindow* window_ = nullptr;
    CTorvanelMouseDevice* page_ = nullptr;
};

TEST_F(MousePageLabels, TheButtonListFollowsTheLanguage) {
    UseLanguageFile("lang/lan_en.xml");
    window_ = ToolkitTest::OpenWindow("XML/DeviceXml/mouse/mouse-page-preview.xml", 1000, 760);
    page_ = static_cast<CTorvanelMouseDevice*>(
        window_->GetPaintManager()->GetRoot()->GetInterface(CTorvanelMouseDevice::kClassName));
    ASSERT_NE(page_, nullptr);
    // The page needs its layout, its counts, folder, profile, model, lighting name and list entry
    // set before InitPage. Bind and OnConnected then fill the button list.
    page_->SetPageLayoutPath("XML/DeviceXml/mousedevice.xml");
    page_->SetKeyCount(7);
    page_->SetLightCount(6);
    page_->SetTypeFolderName("mouse");
    page_->SetProfileId("labels_test");
    page_->SetModelIndex(1);
    page_->SetDefaultLightingName("nuvex_light");
    page_->SetListEntry(&entry_);
    page_->InitPage();
    Bind(*page_, false);
    page_->OnConnected();
    // rfind with position 0 only matches at the start, so this checks that the tip begins with
    // "Key: ".
    ASSERT_EQ(FirstRowTip().rfind("Key: ", 0), 0u) << FirstRowTip();

    UseLanguageFile("lang/lan_cn.xml");
    CTorvanelUSBDevice* const engines[] = {page_};
    // The button tips were resolved when they were set, so after the file swap they stay in
    // English until the pages are relabelled.
    RelabelDevicePages(engines);
    EXPECT_EQ(FirstRowTip().rfind("按键：", 0), 0u) << FirstRowTip();
    // Restores English so later tests in the run start from it.
    UseLanguageFile("lang/lan_en.xml");
}

}  // namespace
