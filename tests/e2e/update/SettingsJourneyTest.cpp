// The settings window, the language and the skins as a user meets them: the main window of this
// process with an emulated keyboard, the settings window opened from the caption, and the skin
// chooser.
#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <vector>

#include "app/shell/AppMessages.h"
#include "app/skins/CustomImageDialog.h"
#include "app/skins/SkinFrame.h"
#include "device/registry/ModelTables.h"
#include "platform/Folders.h"
#include "platform/RegistryStore.h"
#include "tests/e2e/journey/JourneyFixture.h"
#include "tests/update/UpdateServer.h"
#include "toolkit/UIlib.h"
#include "update/check/UpdateCheck.h"
#include "update/setwnd/SetWnd.h"

using namespace DuiLib;
using namespace journey;

namespace {

// Product ids handed to Plug, Engine and PageControl, each paired with its model name where a
// keyboard is plugged.
constexpr uint16_t kT5K1 = 0x5062;
constexpr uint16_t kT3H7 = 0x5085;
constexpr uint16_t kT3N9 = 0x5086;

// Takes the first paint manager whose name equals the window class, that has a root and that is
// not closing, so a window being torn down is never matched; returns nullptr when none qualifies.
CPaintManagerUI* OpenManager(const std::string& windowClass) {
    for (CPaintManagerUI* m : CPaintManagerUI::GetPaintManagers())
        if (m->GetName() == windowClass && m->GetRoot() && !m->IsClosing()) return m;
    return nullptr;
}

// Runs act inside the modal loop once the window of that class is shown.
void WhenOpen(const std::string& windowClass, std::function<void(CPaintManagerUI*)> act) {
    // A 5 ms poll on the heap: each test calls this before the click that opens the window, so the
    // poll is already running and keeps firing inside whatever event loop the window starts.
    auto* timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, [timer, windowClass, act = std::move(act)] {
        CPaintManagerUI* manager = OpenManager(windowClass);
        // A window that exists but is not yet visible is passed over; the poll simply tries again
        // on the next tick.
        if (!manager || !manager->GetHostWidget() || !manager->GetHostWidget()->isVisible()) return;
        // Stopping and deleting the timer before act runs means act runs at most once, even if act
        // itself pumps events.
        timer->stop();
        timer->deleteLater();
        act(manager);
    });
    timer->start(5);
}

class SettingsJourney : public JourneyTest {
protected:
    // Only LANG is left to choose the desktop language, because LANGUAGE, LC_ALL and LC_MESSAGES
    // would otherwise take precedence over the LANG each test sets in Start.
    void SetUp() override {
        JourneyTest::SetUp();
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) unsetenv(name);
        const char* lang = std::getenv("LANG");
        savedLang_ = lang ? lang : "";
        // Nothing answers there: the check ends at once.
        setenv(kUpdateServiceVariable, "http://127.0.0.1:1", 1);
    }
    // Undoes SetUp and the tests' own changes; the custom image chooser is cleared here because
    // the skin test installs one that refers to a local of its test body.
    void TearDown() override {
        setenv("LANG", savedLang_.c_str(), 1);
        unsetenv(kUpdateServiceVariable);
        SetCustomImageChooser(nullptr);
        JourneyTest::TearDown();
    }
    // The main window and its pages, with the keyboard plugged in when given.
    CMainWnd& Start(const char* lang, uint16_t productId = 0, const char* model = nullptr) {
        // LANG must be set before Open so that a first start reads it as the desktop language.
        setenv("LANG", lang, 1);
        CMainWnd& w = Open();
        if (productId) {
            Plug(productId, model);
            // A keyboard that does not connect fails the check with its model name, but Start
            // still returns the window.
            EXPECT_TRUE(WaitConnected(productId)) << model;
        }
        Pump(100);
        return w;
    }
    // A missing control yields a "<missing name>" string, so an equality check fails with a
    // readable message instead of dereferencing null.
    std::string Text(const char* name) const {
        CControlUI* control = window_->FindControl(name);
        return control ? control->GetText() : std::string("<missing " + std::string(name) + ">");
    }
    QImage Grab() {
        // Pending layout is applied first so the grabbed image shows the latest skin or scale.
        window_->GetPaintManager()->UpdateLayout();
        return window_->GetHostWidget()->grab().toImage();
    }
    std::string savedLang_;
    updatetest::DirectToTestServices direct_;
};

// Each language in starts gets its own first start, and the expected title and lighting text are
// checked in that language.
TEST_F(SettingsJourney, FirstStartFollowsTheDesktopAndAChoiceIsKept) {
    const struct {
        const char* lang;
        const char* title;
        const char* lighting;
    } starts[] = {{"en_US.UTF-8", "Zorv Wired Manager", "Light control on"}, {"zh_CN.UTF-8", "Zorv 有线管理器", "控制灯光"}};
    for (const auto& start : starts) {
        std::filesystem::remove_all(dir_ / "config");  // a first start: nothing chosen yet
        Start(start.lang);
        EXPECT_EQ(Text("main_title"), start.title) << start.lang;
        EXPECT_EQ(Text("control_light_status"), start.lighting) << start.lang;
        // The window is closed and released so the next Start opens a fresh one reading the stored
        // choice.
        window_->Close(IDOK);
        Pump(50);
        window_.reset();
    }
    // The Chinese start remembered its language; an English desktop does not override it.
    Start("en_US.UTF-8");
    EXPECT_EQ(Text("main_title"), "Zorv 有线管理器");
}

// Starts in Chinese with a keyboard, switches to English in the settings window, checks every
// label and the stored language, and then checks that English survives a restart.
TEST_F(SettingsJourney, ChoosingEnglishInTheSettingsWindowRelabelsEverything) {
    CMainWnd& w = Start("zh_CN.UTF-8", kT5K1, "T5K1");
    CTorvanelKeyboardDevice* engine = Engine(kT5K1);
    ASSERT_NE(engine, nullptr);
    CControlUI* calculator = PageControl(kT5K1, "key_17");
    ASSERT_NE(calculator, nullptr);
    // The Chinese cap and tooltip are kept to prove below that both changed after the switch.
    const std::string chineseCap = calculator->GetText();
    const std::string chineseTip = calculator->GetToolTip();
    EXPECT_EQ(Text("control_light_status"), "控制灯光");

    bool opened = false;
    int rows = 0;
    WhenOpen("SetWnd", [&](CPaintManagerUI* settings) {
        opened = true;
        auto* combo = static_cast<CComboUI*>(settings->FindControl("Language_combox_info")->GetInterface("Combo"));
        // Index 0 is expected to be selected on a Chinese start; index 1 is English.
        EXPECT_EQ(combo->GetCurSel(), 0);
        // The settings window fills its update list asynchronously; it must reach one row per
        // entry of kProductTable before the language is changed.
        EXPECT_TRUE(PumpUntil([&] {
            auto* list = static_cast<CListUI*>(settings->FindControl("device_update_list_info")->GetInterface("List"));
            rows = list->GetCount();
            return rows == static_cast<int>(kProductTable.size());
        }));
        combo->SelectItem(1, false, true);  // English
        Pump(50);
        EXPECT_EQ(settings->FindControl("setwnd_title")->GetText(), "Settings");
        settings->FindControl("closebtn")->Activate();
    });
    w.FindControl("setbtn")->Activate();  // the caption's settings button
    // Waits up to 10 s for the callback to have run and the settings window to be gone.
    ASSERT_TRUE(PumpUntil([&] { return opened && !SettingsWindow(); }, 10000));
    EXPECT_EQ(rows, static_cast<int>(kProductTable.size()));

    EXPECT_EQ(Text("main_title"), "Zorv Wired Manager");
    EXPECT_EQ(Text("control_light_status"), "Light control on");
    EXPECT_NE(calculator->GetText(), chineseCap);
    EXPECT_NE(calculator->GetToolTip(), chineseTip);
    // rfind(prefix, 0) == 0 is a starts-with test: the tooltip must begin with the "Key_Set" text
    // of the language now loaded.
    EXPECT_EQ(calculator->GetToolTip().rfind(CResourceManager::GetInstance()->GetText("Key_Set"), 0), 0u);
    // Every key cap and its tooltip: no Chinese text is left.
    const auto chinese = [](const std::string& text) {
        // Every byte at or above 0xE3 counts as Chinese; in UTF-8 such a byte can only start a
        // three- or four-byte sequence, while two-byte letters such as accented Latin ones start
        // lower.
        return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xE3; });
    };
    int caps = 0;
    engine->VisitTree([&](CControlUI* control) {
        // Only controls named key_… with the calculator cap's class are counted; returning true
        // keeps the visit going past every other control.
        if (control->GetName().rfind("key_", 0) != 0 || control->GetClass() != calculator->GetClass()) return true;
        ++caps;
        EXPECT_FALSE(chinese(control->GetText())) << control->GetName() << " " << control->GetText();
        EXPECT_FALSE(chinese(control->GetToolTip())) << control->GetName() << " " << control->GetToolTip();
        return true;
    });
    // Requiring more than 100 caps keeps the checks above from passing on a visit that found
    // nothing.
    EXPECT_GT(caps, 100);
    uint32_t saved = 0;
    EXPECT_TRUE(RegistryStore().ReadDword(CurrentUserSoftwareKey(kAppName), "LANGUAGE", saved));
    // 1033 is the value the test expects under LANGUAGE once English is chosen.
    EXPECT_EQ(saved, 1033u);
    Screenshot("settings_journey_english_after_switch");

    // A restart keeps English, even on a Chinese desktop.
    w.Close(IDOK);
    Pump(50);
    window_.reset();
    // The plugged keyboards are dropped so the restarted window opens with none.
    keyboards_.clear();
    Start("zh_CN.UTF-8");
    EXPECT_EQ(Text("main_title"), "Zorv Wired Manager");
}

// "Start with the desktop" writes the autostart entry and takes it away; a folder that cannot be
// written is said in the window and the switch stays off.
TEST_F(SettingsJourney, StartWithTheDesktopWritesAndRemovesTheAutostartEntry) {
    // The entry is expected under the test's own config folder, which shows the autostart folder
    // is resolved from it.
    const std::filesystem::path entry = dir_ / "config" / "autostart" / "org.zorv.WiredManager.desktop";
    const auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // Each tuple holds the desktop language, the tag used in screenshot names and a fragment the
    // failure message must contain in that language.
    for (const auto& [lang, name, status] : {std::tuple{"en_US.UTF-8", "en", "could not"}, std::tuple{"zh_CN.UTF-8", "zh", "无法"}}) {
        std::filesystem::remove_all(dir_ / "config");
        CMainWnd& w = Start(lang);
        // The same round runs at 96 and 144 dpi; removing the autostart folder first makes the
        // switch start off on every pass.
        for (const int dpi : {96, 144}) {
            w.ApplyInterfaceScale(dpi);
            std::filesystem::remove_all(dir_ / "config" / "autostart");
            bool done = false;
            WhenOpen("SetWnd", [&](CPaintManagerUI* settings) {
                auto* sw = static_cast<CCheckBoxUI*>(settings->FindControl("autostart_switch")->GetInterface("CheckBox"));
                ASSERT_NE(sw, nullptr);
                EXPECT_FALSE(sw->GetCheck()) << "off by default";
                Click(sw);
                EXPECT_TRUE(sw->GetCheck());
                // The entry must launch the program hidden; the file's whole text is printed when
                // the line is absent.
                EXPECT_NE(read(entry).find("\nExec=zorv-wired-manager --hidden\n"), std::string::npos) << read(entry);
                const std::string shot = std::string(ZORV_SCREENSHOT_DIR) + "/settings_autostart_" + name + "_" + std::to_string(dpi) + ".png";
                settings->GetHostWidget()->grab().save(QString::fromStdString(shot));
                // Switching off must delete the entry file itself.
                Click(sw);
                EXPECT_FALSE(sw->GetCheck());
                EXPECT_FALSE(std::filesystem::exists(entry));

                // A file where the folder should be: nothing can be written there.
                std::filesystem::remove_all(dir_ / "config" / "autostart");
                // A regular file at the folder's path makes creating the folder, and so writing
                // the entry, fail.
                std::ofstream(dir_ / "config" / "autostart") << "in the way";
                Click(sw);
                EXPECT_FALSE(sw->GetCheck());
                CControlUI* why = settings->FindControl("autostart_status");
                EXPECT_TRUE(why->IsVisible());
                EXPECT_NE(why->GetText().find(status), std::string::npos) << why->GetText();
                // The blocking file is removed so the next pass and the next language start clean.
                std::filesystem::remove(dir_ / "config" / "autostart");
                settings->FindControl("closebtn")->Activate();
                done = true;
            });
            w.FindControl("setbtn")->Activate();
            ASSERT_TRUE(PumpUntil([&] { return done && !SettingsWindow(); }, 10000)) << lang << " " << dpi;
        }
        // Back to the base scale before closing, so the next language starts at 96 dpi.
        w.ApplyInterfaceScale(96);
        w.Close(IDOK);
        Pump(50);
        window_.reset();
    }
}

TEST_F(SettingsJourney, TheTrayItemOpensTheWindowAndUpToDateClearsTheBadge) {
    // Every product is told that its version is the newest.
    Json::Value answers;
    // One product key gets a version of 100 and every other request gets the default answer with
    // version 0; the test reads both as "up to date".
    answers["by_key"]["NUVEX_0_ALL_RW5_BQ4_BQ3_1"]["body"] = R"({"name":"AP","version":"100","version_name":"1.0.0"})";
    answers["default"]["body"] = R"({"name":"x","version":"0"})";
    std::filesystem::create_directories(dir_ / "service");
    updatetest::UpdateServer service(dir_ / "service", answers);
    ZORV_REQUIRE_UPDATE_SERVER(service);
    // Replaces the unreachable address set in SetUp with this server, before Start opens the
    // window.
    setenv(kUpdateServiceVariable, service.Url().c_str(), 1);
    CMainWnd& w = Start("en_US.UTF-8");
    auto* setButton = static_cast<CButtonUI*>(w.FindControl("setbtn")->GetInterface("Button"));
    ASSERT_NE(setButton, nullptr);
    // No badge before a check has found an update.
    EXPECT_TRUE(setButton->GetForeImage().empty());
    // The tray's item opens the same window, centred.
    bool opened = false;
    std::string status;
    WhenOpen("SetWnd", [&](CPaintManagerUI* settings) {
        opened = true;
        // The status is only read once the settings window reports its check finished, so it is
        // not a transient "checking" text.
        EXPECT_TRUE(PumpUntil([&] { return SettingsWindow() && static_cast<CSetWnd*>(FromHandle(SettingsWindow()))->IsCheckFinished(); }));
        status = settings->FindControl("Update_Status_text")->GetText();
        settings->FindControl("laterbtn")->Activate();
    });
    auto* item = new MenuCmd();
    item->szName = "setwnd_menu";
    // Posts the same click the tray menu sends, with the item named "setwnd_menu".
    PostMessage(w.GetHWND(), WM_MENUCLICK, reinterpret_cast<WPARAM>(item), 0);
    ASSERT_TRUE(PumpUntil([&] { return opened && !SettingsWindow(); }, 10000));
    EXPECT_EQ(status.rfind("Everything is up to date.", 0), 0u) << status;
    // One request per entry of kProductTable for this opening.
    EXPECT_EQ(service.Requests().size(), kProductTable.size());
    EXPECT_TRUE(setButton->GetForeImage().empty());

    // Message 3093 opens it beside the caption, and each opening asks again.
    opened = false;
    WhenOpen("SetWnd", [&](CPaintManagerUI* settings) {
        opened = true;
        // The display may report the windows' places a moment after they are shown.
        RECT main{}, placed{};
        EXPECT_TRUE(PumpUntil([&] {
            main = w.GetWindowRect();
            placed = FromHandle(SettingsWindow())->GetWindowRect();
            // Offsets scale with the window's dpi: at 144 dpi the settings window must end
            // 30·144/96 = 45 px left of the main window's right edge and start 60·144/96 = 90 px
            // below its top.
            return placed.right == main.right - 30 * w.Dpi() / 96 && placed.top == main.top + 60 * w.Dpi() / 96;
        }, 3000)) << "main " << main.left << "," << main.top << "-" << main.right << " settings " << placed.left << ","
                  << placed.top << "-" << placed.right;
        EXPECT_TRUE(PumpUntil([&] { return static_cast<CSetWnd*>(FromHandle(SettingsWindow()))->IsCheckFinished(); }));
        settings->FindControl("closebtn")->Activate();
    });
    PostMessage(w.GetHWND(), AppMsg::kOpenSettingsAtSide, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return opened && !SettingsWindow(); }, 10000));
    // The second opening checked again, so the request count is now twice the table's size.
    EXPECT_EQ(service.Requests().size(), 2 * kProductTable.size());
}

TEST_F(SettingsJourney, EachKindOfSkinChoiceChangesTheBackground) {
    CMainWnd& w = Start("en_US.UTF-8");
    w.ShowWindow(true);
    Pump(100);
    const QImage shipped = Grab();
    // A point centred horizontally, 20 px above the bottom edge, that the test expects to show the
    // background in every skin.
    const QPoint probe(shipped.width() / 2, shipped.height() - 20);

    // The chooser closes when it loses the focus, so each choice opens it as a user would.
    auto nth = [&](const std::string& name, int n) -> CControlUI* {
        // Returns the n-th control (counting from 0) named name in visit order, reopening the
        // chooser through the skin button when it has closed; nullptr when the chooser does not
        // appear within 2 s.
        CPaintManagerUI* chooser = OpenManager("UISkinFrame");
        if (!chooser) {
            w.FindControl("skinbtn")->Activate();
            PumpUntil([&] { return (chooser = OpenManager("UISkinFrame")) != nullptr; }, 2000);
        }
        if (!chooser) return nullptr;
        int i = 0;
        CControlUI* found = nullptr;
        chooser->GetRoot()->VisitTree([&](CControlUI* c) {
            if (c->GetName() == name && i++ == n) found = c;
            // Returning false once found stops the visit, so a later match cannot replace the n-th
            // one.
            return !found;
        });
        return found;
    };
    // An offered image.
    ASSERT_NE(nth("skin_image_btn", 2), nullptr);
    // The lookup is repeated because the assertion's call may be followed by the chooser closing;
    // each call reopens it if needed.
    nth("skin_image_btn", 2)->Activate();
    Pump(50);
    const QImage image = Grab();
    EXPECT_NE(image.pixelColor(probe), shipped.pixelColor(probe));
    Screenshot("skin_offered_image");
    // A plain colour.
    CControlUI* colour = nth("skin_color_btn", 6);
    ASSERT_NE(colour, nullptr);
    const DWORD chosen = colour->GetBkColor();
    colour->Activate();
    Pump(50);
    // The swatch's background DWORD is read as an ARGB value and must match the probed pixel
    // exactly.
    EXPECT_EQ(Grab().pixelColor(probe).rgba(), QColor::fromRgba(chosen).rgba());
    Screenshot("skin_colour");
    // An image of the user's own.
    const std::string own = (dir_ / "own.png").string();
    QImage picture(64, 40, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 90));
    ASSERT_TRUE(picture.save(QString::fromStdString(own)));
    // The chooser hook returns the prepared file instead of showing a dialog; TearDown clears it
    // because it captures own by reference.
    SetCustomImageChooser([&](HWND) { return std::optional<std::string>(own); });
    ASSERT_NE(nth("skin_Custom", 0), nullptr);
    nth("skin_Custom", 0)->Activate();
    Pump(50);
    // The picture is one solid colour, so the probe must show it exactly whatever scaling is
    // applied.
    EXPECT_EQ(Grab().pixelColor(probe), QColor(200, 40, 90));
    Screenshot("skin_own_image");
    // The reset brings back the shipped look exactly.
    ASSERT_NE(nth("skin_reset", 0), nullptr);
    nth("skin_reset", 0)->Activate();
    Pump(50);
    // The page area (the caption's buttons keep their own hover and focus marks).
    const RECT page = w.FindControl("page_area")->GetPos();
    const QRect area(page.left, page.top, page.right - page.left, page.bottom - page.top);
    // Only the page area is compared pixel for pixel with the first grab.
    EXPECT_EQ(Grab().copy(area), shipped.copy(area));
}

// Every tab of a keyboard page, in both languages and at both scales; every keyboard's page
// with ZORV_ALL_SCREENSHOTS=1 (the pages share their panels, so one is the quick default).
TEST_F(SettingsJourney, ScreenshotsOfEveryTab) {
    struct Product {
        uint16_t productId;
        const char* model;
    };
    // One keyboard by default; with ZORV_ALL_SCREENSHOTS=1 two more are appended.
    std::vector<Product> products{{kT5K1, "T5K1"}};
    if (const char* all = std::getenv("ZORV_ALL_SCREENSHOTS"); all && std::string(all) == "1")
        products.insert(products.end(), {{kT3H7, "T3H7"}, {kT3N9, "T3N9"}});
    const struct {
        const char* name;
        const char* file;
    } languages[] = {{"en", "lang/lan_en.xml"}, {"zh", "lang/lan_cn.xml"}};
    CMainWnd& w = Start("en_US.UTF-8");
    for (const auto& product : products) {
        emu::EmulatedKeyboard& keyboard = Plug(product.productId, product.model);
        ASSERT_TRUE(WaitConnected(product.productId)) << product.model;
        for (const auto& language : languages) {
            // The language file is loaded directly and every text reloaded, and the page is
            // refreshed so its own strings follow.
            ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(language.file));
            CPaintManagerUI::ReloadAllText();
            Engine(product.productId)->RefreshPage();
            for (const int dpi : {96, 144}) {
                w.ApplyInterfaceScale(dpi);
                Pump(100);
                // The page's own tab headers, as a user clicks them.
                for (const char* tab : {"deng_Op_tab", "key_Op_tab", "macro_Op_tab", "system_Op_tab"}) {
                    CControlUI* header = PageControl(product.productId, tab);
                    ASSERT_NE(header, nullptr) << tab;
                    header->Activate();
                    Pump(150);
                    Screenshot(std::string("page_") + product.model + "_" + language.name + "_" + std::to_string(dpi) +
                               "_" + tab);
                }
                // The first tab is selected again so every scale and language starts from it.
                PageControl(product.productId, "deng_Op_tab")->Activate();
            }
        }
        ASSERT_TRUE(keyboard.Unplug());
        // The next product is plugged only after this one's entry has left the window.
        ASSERT_TRUE(PumpUntil([&] { return !EntryShown(product.productId); }));
    }
    // Drops the text map loaded above so later tests do not inherit the last language.
    CResourceManager::GetInstance()->ResetTextMap();
}

TEST_F(SettingsJourney, RepeatRateShowsItsValue) {
    Start("en_US.UTF-8", kT5K1, "T5K1");
    // Only the presence of the tab layout is checked; it is not used further.
    auto* functions = PageControlAs<CTabLayoutUI>(kT5K1, "device_function_switch", "TabLayout");
    ASSERT_NE(functions, nullptr);
    auto* slider = PageControlAs<CSliderUI>(kT5K1, "repeat_rate_slider", "Slider");
    ASSERT_NE(slider, nullptr);
    // The slider writes its own value beside its track, so it never lags behind a profile switch.
    EXPECT_TRUE(slider->ShowsValue());
}

}  // namespace
