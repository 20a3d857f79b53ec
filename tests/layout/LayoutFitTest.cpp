// Every window of the program, every page with every tab, in every shipped language at 96 and
// 144 DPI: each text must fit its control and be at least 11 px high. One process: the windows
// are opened once (the dialogs over the main window once per scale) and the language and the
// scale are switched in place, as the user does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QFontMetrics>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/dialogs/AboutWnd.h"
#include "app/dialogs/MsgWnd.h"
#include "app/language/LanguageSwitcher.h"
#include "app/music/MusicWnd.h"
#include "app/skins/SkinFrame.h"
#include "app/devicelist/DeviceList.h"
#include "app/devicelist/DeviceOption.h"
#include "app/routing/ControlBuilder.h"
#include "app/shell/AppMessages.h"
#include "app/shell/MainWnd.h"
#include "device/registry/ModelRegistry.h"
#include "engines/device/DeviceKeyButton.h"
#include "engines/device/TorvanelUSBDevice.h"
#include "platform/Folders.h"
#include "store/ShippedLists.h"
#include "toolkit/MenuWnd.h"
#include "toolkit/UIlib.h"
#include "tools/zorv-emulator/EmulatedKeyboard.h"
#include "tools/zorv-emulator/EmulatedMouse.h"
#include "tools/zorv-emulator/HeadsetEmulator.h"
#include "tools/zorv-emulator/MousePadProduct.h"
#include "update/setwnd/SetWnd.h"

using namespace DuiLib;
namespace fs = std::filesystem;

namespace {

constexpr int kSmallestTextPx = 11;
// Room the radio and check marks take before their text.
constexpr int kMarkRoom = 24;

void Pump(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

bool ShownInTree(CControlUI* control) {
    for (CControlUI* c = control; c; c = c->GetParent())
        if (!c->IsVisible()) return false;
    return true;
}

// A name a reader finds in the layouts: the control's own, else its class and place among its
// parent's children under the nearest named ancestor ("macro_action_layout/LabelUI#2").
std::string ControlName(CControlUI* control) {
    if (!control->GetName().empty()) return control->GetName();
    std::string place = control->GetClass();
    if (auto* parent = static_cast<CContainerUI*>(control->GetParent() ? control->GetParent()->GetInterface("Container") : nullptr))
        for (int i = 0; i < parent->GetCount(); ++i)
            if (parent->GetItemAt(i) == control) place += "#" + std::to_string(i);
    for (CControlUI* c = control->GetParent(); c; c = c->GetParent())
        if (!c->GetName().empty()) return c->GetName() + "/" + place;
    return place;
}

struct Finding {
    std::string window, control, language;
    int dpi;
    std::string problem;
    std::string Key() const { return window + "\t" + control + "\t" + language + "\t" + std::to_string(dpi); }
};

// The text box of a label-like control, as the toolkit draws it.
QRect TextBox(CControlUI* c) {
    const RECT pad = c->GetTextPadding();
    RECT r = c->GetPos();
    if (c->GetInterface("Option") && !(c->GetTextStyle() & DT_CENTER)) r.left += c->Scale(kMarkRoom);
    return QRect(r.left + pad.left, r.top + pad.top, r.right - r.left - pad.left - pad.right,
                 r.bottom - r.top - pad.top - pad.bottom);
}

// What does not fit in one control, or "" when it fits.
std::string Misfit(CControlUI* c, const std::string& text, int dpi) {
    const QFont font = c->GetQFont();
    const QFontMetrics metrics(font);
    const int smallest = kSmallestTextPx * dpi / 96;
    std::ostringstream out;
    const int pixels = QFontInfo(font).pixelSize();  // as matched, whether the font was given in points or pixels
    if (pixels < smallest) out << "text " << pixels << " px under " << smallest;
    const QRect box = TextBox(c);
    const QString shown = QString::fromStdString(text);
    if (c->GetTextStyle() & DT_WORDBREAK) {
        const QRect need = metrics.boundingRect(QRect(0, 0, box.width(), 100000), Qt::TextWordWrap, shown);
        if (need.width() > box.width() || need.height() > box.height())
            out << (out.tellp() ? "; " : "") << "wrapped text needs " << need.width() << "x" << need.height() << " in "
                << box.width() << "x" << box.height();
    } else {
        const int need = metrics.horizontalAdvance(shown);
        const bool elided = (c->GetTextStyle() & DT_END_ELLIPSIS) && c->GetToolTip() == text;
        if (need > box.width() && !elided)
            out << (out.tellp() ? "; " : "") << "text needs " << need << " px in " << box.width();
    }
    return out.str();
}

std::string ComboMisfit(CComboUI* combo) {
    const QFontMetrics metrics(combo->GetQFont());
    // The drop-down arrow and the frame take their share of the width.
    const int room = combo->GetWidth() - combo->Scale(28);
    std::string items;
    for (int i = 0; i < combo->GetCount(); ++i) {
        CControlUI* item = combo->GetItemAt(i);
        if (!item || item->GetText().empty()) continue;
        const int need = metrics.horizontalAdvance(QString::fromStdString(item->GetText()));
        if (need > room) items += (items.empty() ? "" : ", ") + ("\"" + item->GetText() + "\" " + std::to_string(need));
    }
    return items.empty() ? std::string() : "items need more than " + std::to_string(room) + " px: " + items;
}

// A key cap shows its label, or its short legend when the label does not fit; never below the
// smallest legend size.
std::string CapMisfit(CDeviceKeyButtonUI* cap) {
    QFont font = cap->GetQFont();
    const int smallest = cap->Scale(CDeviceKeyButtonUI::kSmallestLegendPx);
    if (font.pixelSize() < smallest) font.setPixelSize(smallest);
    const QFontMetrics metrics(font);
    const int room = cap->GetWidth();
    std::string legend = cap->GetText();
    if (metrics.horizontalAdvance(QString::fromStdString(legend)) > room && !cap->GetShortText().empty())
        legend = cap->GetShortText();
    const int need = metrics.horizontalAdvance(QString::fromStdString(legend));
    if (need <= room) return {};
    return "legend \"" + legend + "\" needs " + std::to_string(need) + " px in " + std::to_string(room);
}

void CheckTree(CControlUI* root, const std::string& window, const std::string& language, int dpi,
               std::map<std::string, Finding>& findings) {
    root->VisitTree([&](CControlUI* c) {
        if (!ShownInTree(c) || c->GetWidth() <= 0) return true;
        std::string problem;
        if (auto* cap = dynamic_cast<CDeviceKeyButtonUI*>(c)) problem = CapMisfit(cap);
        else if (auto* combo = static_cast<CComboUI*>(c->GetInterface("Combo"))) problem = ComboMisfit(combo);
        else if (c->GetInterface("Edit")) return true;  // the user's own text
        else if (c->GetInterface("Label") && !c->GetText().empty()) problem = Misfit(c, c->GetText(), dpi);
        if (!problem.empty()) {
            Finding f{window, ControlName(c), language, dpi, "\"" + c->GetText() + "\": " + problem};
            findings.emplace(f.Key(), f);
        }
        return true;
    });
}

// The tab layouts in the area that no other tab layout of the area holds.
std::vector<CTabLayoutUI*> OutermostTabs(CControlUI* area) {
    std::vector<CTabLayoutUI*> tabs;
    area->VisitTree([&](CControlUI* c) {
        auto* tab = static_cast<CTabLayoutUI*>(c->GetInterface("TabLayout"));
        if (!tab || c == area) return true;
        for (CControlUI* p = c->GetParent(); p && p != area; p = p->GetParent())
            if (p->GetInterface("TabLayout")) return true;
        tabs.push_back(tab);
        return true;
    });
    return tabs;
}

// Checks the area, then every page of every tab layout in it, nested ones included; each tab
// layout shows its first page again afterwards.
void Explore(CPaintManagerUI* manager, CControlUI* area, bool checkArea, const std::string& window,
             const std::string& language, int dpi, std::map<std::string, Finding>& findings) {
    if (checkArea) CheckTree(area, window, language, dpi, findings);
    for (CTabLayoutUI* tab : OutermostTabs(area)) {
        if (!ShownInTree(tab)) continue;
        const int first = tab->GetCurSel();
        for (int i = 0; i < tab->GetCount(); ++i) {
            if (i != first) {
                tab->SelectItem(i, false);
                manager->UpdateLayout();
            }
            Explore(manager, tab->GetItemAt(i), i != first, window, language, dpi, findings);
        }
        tab->SelectItem(first, false);
        manager->UpdateLayout();
    }
}

void CheckWindow(CPaintManagerUI* manager, const std::string& window, const std::string& language, int dpi,
                 std::map<std::string, Finding>& findings) {
    manager->UpdateLayout();
    Explore(manager, manager->GetRoot(), true, window, language, dpi, findings);
}

std::set<std::string> ReadKnown(const std::string& path) {
    std::set<std::string> known;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // window, control, language, DPI; a fifth column says why it stays.
        std::istringstream fields(line);
        std::string parts[4];
        for (std::string& part : parts) std::getline(fields, part, '\t');
        known.insert(parts[0] + "\t" + parts[1] + "\t" + parts[2] + "\t" + parts[3]);
    }
    return known;
}

// Screenshots at 144 DPI in these languages, and at both scales in English and Chinese.
const std::set<std::string> kShotLanguages = {"de", "jp", "ru", "th", "en", "cn"};
const std::set<std::string> kShotLanguagesBothScales = {"en", "cn"};

bool ShotWanted(const std::string& language, int dpi) {
    return dpi == 144 ? kShotLanguages.count(language) > 0 : kShotLanguagesBothScales.count(language) > 0;
}

class LayoutFit : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        CPaintManagerUI::SetInstance();
        CPaintManagerUI::SetResourcePath(ZORV_SKIN_DIR);
        ASSERT_TRUE(CResourceManager::GetInstance()->LoadResource("res.xml"));
        RegisterAppInstanceMessage();
        RegisterControlClasses();
        RegisterApplicationMessages();
    }
    void SetUp() override {
        char pattern[] = "/tmp/zorv-layout-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        setenv("ZORV_HID_EMULATOR_DIR", dir_.c_str(), 1);
        setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);  // the language choice goes there
        setenv("ZORV_UPDATE_URL", "http://127.0.0.1:1", 1);
        // No sound server: the headset's page says so in its own texts, which are checked too.
        setenv("PULSE_SERVER", ("unix:" + (dir_ / "no-sound-server").string()).c_str(), 1);
        // The shipped device files bring the mouse and headset pages.
        const DeviceFileReport report = LoadDeviceFiles(DeviceFileFolders());
        for (const std::string& problem : report.problems) ADD_FAILURE() << problem;
    }
    void TearDown() override {
        if (window_ && IsWindow(window_->GetHWND())) window_->Close(IDOK);
        Pump(50);
        window_.reset();
        keyboards_.clear();
        mouse_.reset();
        headset_.reset();
        pad_.reset();
        ResetModelRegistry();
        unsetenv("PULSE_SERVER");
        fs::remove_all(dir_);
    }

    fs::path dir_;
    std::vector<std::unique_ptr<emu::EmulatedKeyboard>> keyboards_;
    std::unique_ptr<emu::EmulatedMouse> mouse_;
    std::unique_ptr<emu::EmulatedHeadset> headset_;
    std::unique_ptr<emu::EmulatedHeadset> pad_;
    std::unique_ptr<CMainWnd> window_;
};

void ClickWhereTheUserDoes(CWindowWnd& window, CControlUI* control) {
    ASSERT_NE(control, nullptr);
    const RECT r = control->GetPos();
    QWidget* host = window.GetHostWidget();
    const QPoint at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    QWidget* target = host->childAt(at);
    if (!target) target = host;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(host, at));
    Pump(50);
}


void SaveShot(CWindowWnd& wnd, const std::string& what, const std::string& language, int dpi) {
    QDir().mkpath(ZORV_SCREENSHOT_DIR);
    const QString path = QString("%1/layout_%2_%3_%4.png")
                             .arg(ZORV_SCREENSHOT_DIR, QString::fromStdString(what), QString::fromStdString(language))
                             .arg(dpi);
    EXPECT_TRUE(wnd.GetHostWidget()->grab().save(path)) << path.toStdString();
}

void CloseAndWait(CWindowWnd* wnd) {
    if (!wnd) return;
    const HWND handle = wnd->GetHWND();
    wnd->Close(0);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(handle); })) << "a window did not close";
}

// The message texts the program can show: every numbered message of the language file, the
// shell's own notices and the profile panel's questions and notices.
std::vector<std::string> MessageKeys() {
    std::vector<std::string> keys = {"main_tray_notice",           "Record open failed!",
                                     "system_input_settings_missing", "profile_import_not_profile",
                                     "profile_delete_question",    "profile_reset_question"};
    std::ifstream in(std::string(ZORV_SKIN_DIR) + "lang/lan_en.xml");
    const std::string marker = "key=\"message_text_";
    std::string line;
    while (std::getline(in, line)) {
        const size_t at = line.find(marker);
        if (at == std::string::npos) continue;
        const size_t start = at + 5;
        keys.push_back(line.substr(start, line.find('"', start) - start));
    }
    return keys;
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// A message as the box shows it: counts at their largest, names as long as a new macro's
// (a time stamp), and the macro's name under the question that names it.
std::string MessageAsShown(const std::string& key) {
    const std::string longName = "2026_12_14_00_45_12_345";
    std::string text = CResourceManager::GetInstance()->GetText(key);
    ReplaceAll(text, "%d", "4000");
    ReplaceAll(text, "%s", longName);
    if (key == "message_text_4") text += "\n\u201C" + longName + "\u201D";
    return text;
}

// The windows the main window opens over itself, opened as the program opens them at one scale
// and kept open while the language changes (they follow it, as in use); a window that closed
// by itself (a menu or the skin chooser losing the focus) is opened again.
class OpenDialogs {
public:
    OpenDialogs(CMainWnd& main, int dpi) : main_(main), dpi_(dpi) {}
    ~OpenDialogs() {
        for (HWND handle : {box_, about_, skins_, music_, menu_, actionMenu_})
            if (CWindowWnd* wnd = IsWindow(handle) ? FromHandle(handle) : nullptr) CloseAndWait(wnd);
    }

    // Every text of every window; the message box shows every message in turn.
    void Check(const std::string& language, bool shoot, std::map<std::string, Finding>& findings) {
        auto* box = static_cast<CMsgWnd*>(Open(box_, [&] { return ShowNotice("main_tray_notice", dpi_); }));
        ASSERT_NE(box, nullptr);
        box->SetButtons(kMessageBoxQuestion);
        std::string longest;
        for (const std::string& key : MessageKeys()) {
            const std::string text = MessageAsShown(key);
            if (text.size() > longest.size()) longest = text;
            box->SetText(text, false);
            CheckWindow(box->GetPaintManager(), "message box (" + key + ")", language, dpi_, findings);
        }
        if (shoot) {
            box->SetText(longest, false);
            SaveShot(*box, "message_box", language, dpi_);
        }
        const auto check = [&](HWND& handle, const std::function<HWND()>& open, const std::string& name) {
            CPaintManagerUI* manager = ManagerOf(Open(handle, open));
            ASSERT_NE(manager, nullptr) << name << " did not open";
            CheckWindow(manager, name, language, dpi_, findings);
            if (shoot) SaveShot(*FromHandle(handle), name, language, dpi_);
        };
        check(about_, [&] { CAboutWnd* about = OpenAbout(main_.GetHWND()); return about ? about->GetHWND() : 0; },
              "about");
        check(skins_, [&] {
            ClickWhereTheUserDoes(main_, main_.FindControl("skinbtn"));
            return CSkinFrame::OpenWindow();
        }, "skin_chooser");
        check(music_, [&] {
            CMusicWnd* music = OpenMusicWindow(main_.GetHWND(), dpi_, AudioLightInfo{});
            return music ? music->GetHWND() : 0;
        }, "music");
        // The tray menu and the macro editor's action menu, at the interface's scale as the main
        // window gives them.
        const auto menu = [&](const char* layout) {
            auto* wnd = new CMenuWnd();
            wnd->Init(main_.GetHWND(), layout, POINT{100, 100});
            wnd->GetPaintManager()->SetDPI(dpi_);
            return wnd->GetHWND();
        };
        check(menu_, [&] { return menu("menu.xml"); }, "tray_menu");
        check(actionMenu_, [&] { return menu("macro_action_menu.xml"); }, "macro_action_menu");
    }

private:
    static CPaintManagerUI* ManagerOf(CWindowWnd* wnd) {
        if (auto* frame = dynamic_cast<CSkinFrame*>(wnd)) return frame->GetPaintManager();
        auto* window = dynamic_cast<WindowImplBase*>(wnd);
        return window ? window->GetPaintManager() : nullptr;
    }

    static CWindowWnd* Open(HWND& handle, const std::function<HWND()>& open) {
        if (!IsWindow(handle)) handle = open();
        Pump(20);
        return IsWindow(handle) ? FromHandle(handle) : nullptr;
    }

    CMainWnd& main_;
    int dpi_;
    HWND box_ = 0, about_ = 0, skins_ = 0, music_ = 0, menu_ = 0, actionMenu_ = 0;
};

}  // namespace

TEST_F(LayoutFit, EveryTextFitsInEveryLanguageAt96And144Dpi) {
    // One keyboard of each product, so that every keyboard page is the page of a present device.
    for (const uint16_t product : {0x5062, 0x5085, 0x5086}) {
        emu::EmulatorOptions options;
        options.productId = product;
        options.name = "kbd" + std::to_string(product);
        options.dir = dir_.string();
        keyboards_.push_back(std::make_unique<emu::EmulatedKeyboard>(options));
        std::string error;
        ASSERT_TRUE(keyboards_.back()->Start(error)) << error;
    }
    // And the mouse, the mouse pad and the headset, for their pages.
    emu::MouseOptions mouseOptions;
    mouseOptions.dir = dir_.string();
    mouse_ = std::make_unique<emu::EmulatedMouse>(mouseOptions);
    emu::AccessoryOptions headsetOptions;
    headsetOptions.dir = dir_.string();
    headset_ = std::make_unique<emu::EmulatedHeadset>(headsetOptions);
    std::string error;
    ASSERT_TRUE(mouse_->Start(error)) << error;
    ASSERT_TRUE(headset_->Start(error)) << error;
    emu::AccessoryOptions padOptions;
    padOptions.vendorId = emu::kMousePadVendorId;
    padOptions.productId = emu::kMousePadProductId;
    padOptions.name = "pad";
    padOptions.dir = dir_.string();
    pad_ = std::make_unique<emu::EmulatedHeadset>(padOptions);
    ASSERT_TRUE(pad_->Start(error)) << error;

    window_ = std::make_unique<CMainWnd>(nullptr);
    window_->Create(0, kAppInstanceName, kMainWindowStyle, 0, 0, 0, 800, 572);
    ASSERT_TRUE(PumpUntil([&] { return window_->PresentDeviceCount() == 6 && window_->IsWindowVisible(); }));
    Pump(300);
    ClickWhereTheUserDoes(*window_, window_->FindControl("setbtn"));
    ASSERT_TRUE(PumpUntil([] { return SettingsWindow() != 0; }));
    auto* settings = static_cast<CSetWnd*>(FromHandle(SettingsWindow()));

    const std::vector<LanguageEntry> languages = ReadLanguageList(ProgramFolder() + "DefaultData/Language.config");
    ASSERT_EQ(languages.size(), 16u);
    std::map<std::string, Finding> findings;
    for (size_t n = 0; n < languages.size(); ++n) {
        SendMessage(window_->GetHWND(), kApplyLanguageMessage, n, 0);
        Pump(50);
        ASSERT_EQ(CResourceManager::GetInstance()->GetLanguage(), languages[n].Language_name);
        for (const int dpi : {96, 144}) {
            window_->ApplyInterfaceScale(dpi);
            Pump(100);
            const std::string language = languages[n].Language_name;
            CheckWindow(window_->GetPaintManager(), "main", language, dpi, findings);
            CheckWindow(settings->GetPaintManager(), "settings", language, dpi, findings);
            const bool shoot = ShotWanted(language, dpi);

            // Screenshots: each settings tab of the keyboard's page as the user opens it, and the
            // settings window.
            if (!shoot) continue;
            const auto save = [&](CWindowWnd& wnd, const std::string& what) { SaveShot(wnd, what, language, dpi); };
            for (const char* tab : {"key_Op_tab", "macro_Op_tab", "system_Op_tab", "deng_Op_tab"}) {
                ClickWhereTheUserDoes(*window_, window_->FindControl(tab));
                Pump(50);
                save(*window_, std::string("main_") + tab);
            }
            save(*settings, "settings");
            // The headset's equaliser: its card in the strip, then its tab, as the user picks them.
            CDeviceOptionUI* keyboardCard = nullptr;
            for (const DevicePageRecord& page : window_->DeviceList()->Pages()) {
                if (!page.entry || !page.entry->IsEntryShown()) continue;
                if (!keyboardCard && page.family == DeviceFamily::Keyboard) keyboardCard = page.entry;
                if (page.family != DeviceFamily::Headset || !page.engine) continue;
                ClickWhereTheUserDoes(*window_, page.entry);
                Pump(100);
                ClickWhereTheUserDoes(*window_, page.engine->FindSubControl("6533_voice_Op_tab"));
                Pump(100);
                save(*window_, "headset_equaliser");
            }
            if (keyboardCard) ClickWhereTheUserDoes(*window_, keyboardCard);
            Pump(100);
        }
    }
    // The windows opened over the main window, at each scale in every language.
    for (const int dpi : {96, 144}) {
        window_->ApplyInterfaceScale(dpi);
        Pump(100);
        OpenDialogs dialogs(*window_, dpi);
        for (size_t n = 0; n < languages.size(); ++n) {
            SendMessage(window_->GetHWND(), kApplyLanguageMessage, n, 0);
            Pump(50);
            const std::string language = languages[n].Language_name;
            dialogs.Check(language, ShotWanted(language, dpi), findings);
        }
    }
    window_->ApplyInterfaceScale(96);

    // Cases left on the reviewed list are reported; anything else fails.
    const std::set<std::string> known = ReadKnown(ZORV_KNOWN_MISFITS);
    std::ostringstream fresh, listed;
    for (const auto& [key, f] : findings)
        (known.count(key) ? listed : fresh) << f.window << " / " << f.control << " / " << f.language << " / " << f.dpi
                                             << " dpi: " << f.problem << "\n";
    if (!listed.str().empty()) std::printf("Known texts that do not fit yet:\n%s", listed.str().c_str());
    if (const char* dump = std::getenv("ZORV_LAYOUT_DUMP")) {
        std::ofstream out(dump);
        for (const auto& [key, f] : findings) out << key << "\t" << f.problem << "\n";
    }
    EXPECT_TRUE(fresh.str().empty()) << "Texts that do not fit (window / control / language / DPI):\n" << fresh.str();
}

// A message longer than the box's layout makes the box taller, at both scales, and the next short
// one gives the layout's height back.
TEST_F(LayoutFit, MessageBoxGrowsForALongMessageAndGivesItsHeightBack) {
    ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage("lang/lan_en.xml"));
    std::string longMessage;
    for (int i = 0; i < 6; ++i) longMessage += "Zorv Wired Manager keeps running so that your devices keep their lighting. ";
    for (const int dpi : {96, 144}) {
        const HWND shown = ShowNotice("message_text_5", dpi);
        ASSERT_NE(shown, 0u);
        auto* box = static_cast<CMsgWnd*>(FromHandle(shown));
        QWidget* host = box->GetHostWidget();
        const int layoutHeight = box->GetPaintManager()->GetDPIObj()->Scale(box->GetPaintManager()->GetInitSize()).cy;
        EXPECT_EQ(host->height(), layoutHeight) << dpi;

        box->SetText(longMessage, false);
        EXPECT_GT(host->height(), layoutHeight) << dpi;
        std::map<std::string, Finding> findings;
        CheckWindow(box->GetPaintManager(), "message box", "en", dpi, findings);
        for (const auto& [key, f] : findings) ADD_FAILURE() << f.control << " at " << dpi << ": " << f.problem;

        box->SetText("message_text_5", true);
        EXPECT_EQ(host->height(), layoutHeight) << dpi;
        CloseAndWait(box);
    }
    CPaintManagerUI::SetAllDPI(96);
}
