/*
 * Shared machinery for the journey tests: each test gets a fresh temporary folder that the
 * emulators and the application's data and config paths point at, opens the main window, plugs
 * emulated keyboards, and drives the window by mouse events through Qt or by raised notifications,
 * pumping the event loop after each. SetUpTestSuite loads the skin and registers messages and
 * control classes once; SetUp must run before Plug or Open, and TearDown closes the window before
 * it releases the keyboards and deletes the folder. Page lookups go from a product id through the
 * page table to the device list's records, so they return null until the window has built its
 * device list.
 */
#include "tests/e2e/journey/JourneyFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QWindow>
#include <QWidget>

#include "app/devicelist/DeviceList.h"
#include "app/devicelist/DeviceOption.h"
#include "app/routing/ControlBuilder.h"
#include "app/shell/AppMessages.h"
#include "app/shell/InterfaceScale.h"
#include "toolkit/UIlib.h"
#include "device/registry/ModelTables.h"
#include "store/KeyboardProfiledata.h"
#include "tests/toolkit/ToolkitTestSupport.h"

using namespace DuiLib;

namespace journey {

// Forwarders to the toolkit test support, so every journey waits and pumps through the same loop.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs) {
    return ToolkitTest::PumpUntil(condition, timeoutMs);
}

void Pump(int ms) { ToolkitTest::PumpFor(ms); }

// Runs once per suite: the skin path is set before res.xml is loaded from it, then the message and
// control-class registrations follow.
void JourneyTest::SetUpTestSuite() {
    CPaintManagerUI::SetInstance();
    CPaintManagerUI::SetResourcePath(ZORV_SKIN_DIR);
    ASSERT_TRUE(CResourceManager::GetInstance()->LoadResource("res.xml"));
    RegisterAppInstanceMessage();
    RegisterControlClasses();
    RegisterApplicationMessages();
}

void JourneyTest::SetUp() {
    // Socket paths must stay short, so the folder is below /tmp rather than the build tree.
    char pattern[] = "/tmp/zorv-journey-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so pattern then holds the created folder; on failure
    // SetUp stops there and the test body does not run.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Overwriting these sends the emulators and the application's data and config files into this
    // test's folder, so no test sees files left by another.
    setenv("ZORV_HID_EMULATOR_DIR", dir_.c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
}

void JourneyTest::TearDown() {
    // The window is closed only while its handle still exists, and the pump lets the close be
    // handled before the object is destroyed; keyboards go after the window, the folder last.
    if (window_ && IsWindow(window_->GetHWND())) window_->Close(IDOK);
    Pump(50);
    window_.reset();
    keyboards_.clear();
    std::filesystem::remove_all(dir_);
}

CMainWnd& JourneyTest::Open() {
    window_ = std::make_unique<CMainWnd>(nullptr);
    // Created at 800 x 572; the scale pass then sets the real size that the wait below checks.
    window_->Create(0, kAppInstanceName, kMainWindowStyle, 0, 0, 0, 800, 572);
    // The start-up scale pass resizes and centres the window 100 ms after creation; tests that
    // place other windows beside it must not race that move on a loaded machine.
    const bool scaled = PumpUntil([&] {
        const QWidget* host = window_->GetHostWidget();
        // The host must reach the base size scaled by Dpi over 96, the division applied after the
        // product; at 144 dpi that is one and a half times kMainWindowWidth.
        return host->width() == kMainWindowWidth * window_->Dpi() / 96 && host->height() == kMainWindowHeight * window_->Dpi() / 96;
    });
    EXPECT_TRUE(scaled) << "the start-up scale pass did not run";
    return *window_;
}

// Each keyboard stays owned by keyboards_ until TearDown, so the returned reference outlives later
// Plug calls.
emu::EmulatedKeyboard& JourneyTest::Plug(uint16_t productId, const std::string& name) {
    emu::EmulatorOptions options;
    options.productId = productId;
    options.name = name;
    options.dir = dir_.string();
    auto keyboard = std::make_unique<emu::EmulatedKeyboard>(options);
    std::string error;
    EXPECT_TRUE(keyboard->Start(error)) << error;
    keyboards_.push_back(std::move(keyboard));
    return *keyboards_.back();
}

namespace {
const DevicePageRecord* PageOf(CMainWnd& window, uint16_t productId) {
    if (!window.DeviceList()) return nullptr;
    for (const DevicePageRecord& page : window.DeviceList()->Pages())
        if (page.pageRow >= 0 && kPageTable[page.pageRow].productId == productId) return &page;
    return nullptr;
}
}  // namespace

CTorvanelKeyboardDevice* JourneyTest::Engine(uint16_t productId) const {
    const DevicePageRecord* page = PageOf(*window_, productId);
    // Null until the product's page and its engine both exist.
    if (!page || !page->engine) return nullptr;
    return static_cast<CTorvanelKeyboardDevice*>(page->engine->GetInterface(CTorvanelKeyboardDevice::kClassName));
}

bool JourneyTest::EntryShown(uint16_t productId) const {
    const DevicePageRecord* page = PageOf(*window_, productId);
    return page && page->entry && page->entry->IsEntryShown();
}

bool JourneyTest::NoDeviceShown() const {
    CControlUI* view = window_->FindControl("No_device_Link");
    return view && view->IsVisible();
}

// Waits up to 15 s for all four conditions to hold together.
bool JourneyTest::WaitConnected(uint16_t productId) {
    return PumpUntil([&] {
        CTorvanelKeyboardDevice* engine = Engine(productId);
        // The read-all ends with the device information block filled in.
        return engine && EntryShown(productId) && engine->CommandChannel().IsConnected() && engine->DeviceKeyCount() > 0;
    }, 15000);
}

CControlUI* JourneyTest::PageControl(uint16_t productId, const std::string& name) const {
    CTorvanelKeyboardDevice* engine = Engine(productId);
    return engine ? engine->FindSubControl(name) : nullptr;
}

// Maps the centre of the control's widget into its top-level window, the coordinates ClickAt and
// QTest take.
QPoint JourneyTest::CentreInWindow(CControlUI* control) const {
    QWidget* widget = control->GetWidget();
    return widget->mapTo(widget->window(), widget->rect().center());
}

void JourneyTest::Click(CControlUI* control) {
    ASSERT_NE(control, nullptr);
    // Hidden or disabled controls are refused, as a user could not click them.
    ASSERT_TRUE(control->IsVisible() && control->IsEnabled()) << control->GetName();
    ClickAt(control->GetWidget()->window(), CentreInWindow(control));
}

void JourneyTest::DoubleClick(CControlUI* control) {
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->IsVisible() && control->IsEnabled()) << control->GetName();
    QWidget* window = control->GetWidget()->window();
    ASSERT_NE(window->windowHandle(), nullptr) << "the window is not shown";
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, CentreInWindow(control));
    Pump(20);
}

void JourneyTest::ClickAt(QWidget* window, QPoint point) {
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->windowHandle(), nullptr) << "the window is not shown";
    // A point outside the window fails here instead of sending an event nothing would receive.
    ASSERT_TRUE(window->rect().contains(point)) << "the point lies outside the window";
    // Through the window as the platform delivers it: Qt finds the widget under the point, so a
    // label lying over a button takes the press as it would from a user.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, point);
    // 20 ms of pumping lets the click's handlers run before the caller checks the result.
    Pump(20);
}

void JourneyTest::Raise(CControlUI* control, const std::string& type) {
    ASSERT_NE(control, nullptr);
    // Sent straight through the paint manager, with no hit-testing, for events without a mouse
    // gesture such as valuechanged or killfocus.
    window_->GetPaintManager()->SendNotify(control, type);
    Pump(20);
}

// Byte 3 of each logged packet longer than three bytes is collected as its code; shorter packets
// are skipped.
std::vector<uint8_t> JourneyTest::Codes(const emu::EmulatedKeyboard& keyboard) {
    std::vector<uint8_t> codes;
    for (const emu::PacketLogEntry& entry : keyboard.PacketLogEntries())
        if (entry.bytes.size() > 3) codes.push_back(entry.bytes[3]);
    return codes;
}

bool JourneyTest::Received(const emu::EmulatedKeyboard& keyboard, uint8_t code) {
    const std::vector<uint8_t> codes = Codes(keyboard);
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

std::vector<uint8_t> JourneyTest::DeviceRecord(const emu::EmulatedKeyboard& keyboard) {
    const emu::KeyboardSnapshot snapshot = keyboard.Snapshot();
    // Each record starts at 25 times the active profile index, and 28 bytes are copied from there.
    // Example: profile 2 gives bytes 50 to 77.
    const size_t start = static_cast<size_t>(snapshot.memory.ActiveProfile()) * 25;
    return {snapshot.memory.params.begin() + static_cast<long>(start),
            snapshot.memory.params.begin() + static_cast<long>(start + 28)};
}

// Reads the light section back from the profile file on disk with the engine's device index, not
// from the engine's memory; the engine must already exist.
LightInfoRecord JourneyTest::StoredLight(uint16_t productId) const {
    CTorvanelKeyboardDevice* engine = Engine(productId);
    CKeyboardProfiledata stored;
    stored.SetDeviceIndex(engine->Profile().GetDeviceIndex());
    stored.LoadSection(engine->GetProfilePath());
    return stored.GetLightInfo();
}

void JourneyTest::Screenshot(const std::string& name) {
    // The folder is created if missing; the host widget is grabbed as drawn, saved as the name
    // with .png, and a failed save is reported with its path.
    QDir().mkpath(ZORV_SCREENSHOT_DIR);
    const QString path = QString(ZORV_SCREENSHOT_DIR) + "/" + QString::fromStdString(name) + ".png";
    EXPECT_TRUE(window_->GetHostWidget()->grab().toImage().save(path)) << path.toStdString();
}

}  // namespace journey
