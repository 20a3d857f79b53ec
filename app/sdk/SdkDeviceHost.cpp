/*
 * Serves the window's shown device pages to SDK clients as controllers, indexed by their place in
 * the shown list. A 100 ms timer calls Refresh, which first lets the direct-lighting holder drop
 * holds that ended, then rebuilds the list. Cached layouts are cleared and listChanged is called
 * only when the list differs. Controller builds a fresh description each call and caches each
 * engine's LED light points and shape. SetColours maps client LED indexes through that cache, and
 * SelectMode either hands the device to the client or applies an effect through the lighting
 * panel.
 */
#include "app/sdk/SdkDeviceHost.h"

#include <algorithm>

#include "app/dbus/DeviceState.h"
#include "app/devicelist/DeviceList.h"
#include "app/sdk/SdkControllers.h"
#include "app/sdk/SdkProtocol.h"
#include "engines/device/TorvanelUSBDevice.h"
#include "panels/lighting/LightControlUI.h"
#include "panels/lighting/LightingActions.h"

namespace sdk {
namespace {

constexpr int kWatchIntervalMs = 100;

}  // namespace

CDeviceHost::CDeviceHost(std::function<CDeviceList*()> deviceList, std::function<ScreenSize()> screen)
    : deviceList_(std::move(deviceList)), screen_(screen), direct_(screen) {
    watch_.setInterval(kWatchIntervalMs);
    QObject::connect(&watch_, &QTimer::timeout, [this] { Refresh(); });
    watch_.start();
    // Filled at once, so a client asking before the first tick sees the devices.
    Refresh();
}

CDeviceHost::~CDeviceHost() = default;

void CDeviceHost::Refresh() {
    direct_.Check();
    std::vector<const DevicePageRecord*> shown;
    if (CDeviceList* list = deviceList_ ? deviceList_() : nullptr)
        for (const DevicePageRecord& page : list->Pages())
            if (DeviceShown(page)) shown.push_back(&page);
    // Pages are compared by address, so the same pages in the same order keep their indexes and
    // cached layouts.
    if (shown == shown_) return;
    shown_ = std::move(shown);
    // Cached layouts are dropped because an index may now name a different page; they are rebuilt
    // on the next request.
    layouts_.clear();
    if (listChanged) listChanged();
}

size_t CDeviceHost::ControllerCount() { return shown_.size(); }

CTorvanelUSBDevice* CDeviceHost::EngineAt(size_t index) {
    return index < shown_.size() ? shown_[index]->engine : nullptr;
}

std::optional<ControllerDesc> CDeviceHost::Controller(size_t index) {
    if (index >= shown_.size() || !shown_[index]->engine) return std::nullopt;
    CTorvanelUSBDevice& engine = *shown_[index]->engine;
    // Direct is reported active exactly when some client holds this engine.
    ControllerDesc controller = DescribeDevice(*shown_[index], direct_.Holds(engine));
    Layout& layout = layouts_[&engine];
    layout.ledPoints.clear();
    for (const LedDesc& led : controller.leds) layout.ledPoints.push_back(led.value);
    layout.shape = ShapeOf(controller);
    return controller;
}

const CDeviceHost::Layout* CDeviceHost::LayoutAt(size_t index) {
    CTorvanelUSBDevice* engine = EngineAt(index);
    if (!engine) return nullptr;
    // A missing layout is built by describing the controller; an index without an engine gives
    // nullptr.
    if (!layouts_.count(engine) && !Controller(index)) return nullptr;
    return &layouts_[engine];
}

const ControllerShape* CDeviceHost::Shape(size_t index) {
    const Layout* layout = LayoutAt(index);
    return layout ? &layout->shape : nullptr;
}

void CDeviceHost::SetColours(ISession& client, size_t index, size_t firstLed, const std::vector<Colour>& colours) {
    CTorvanelUSBDevice* engine = EngineAt(index);
    const Layout* layout = LayoutAt(index);
    // Colours are taken only while the device is held; the holder further ignores colours from a
    // client that is not the one holding it.
    if (!engine || !layout || !direct_.Holds(*engine)) return;
    const std::vector<uint32_t>& points = layout->ledPoints;
    std::vector<std::pair<uint32_t, Colour>> updates;
    // LED indexes beyond the cached layout are dropped. With firstLed 3, five colours and six
    // points, only points 3 to 5 get colours 0 to 2.
    for (size_t i = 0; i < colours.size() && firstLed + i < points.size(); ++i) updates.emplace_back(points[firstLed + i], colours[i]);
    direct_.SetColours(*engine, client, updates);
}

void CDeviceHost::SelectMode(ISession& client, size_t index, const ModeUpdate& update, bool /*save*/) {
    CTorvanelUSBDevice* engine = EngineAt(index);
    const std::optional<ControllerDesc> controller = Controller(index);
    if (!engine || !controller) return;
    const ModeDesc& mode = controller->modes[static_cast<size_t>(update.modeIndex)];
    // Direct involves no panel: the client takes the device and streams colours afterwards.
    if (mode.value == kDirectModeValue) {
        direct_.Take(*engine, client);
        return;
    }
    CLightControlUI* panel = FindLightingPanel(*engine);
    if (!panel) return;
    // Another mode ends any client's hold; the new effect then replaces the profile's lighting, so
    // there is nothing to restore first.
    direct_.Release(*engine, false);
    LightingEdit edit;
    edit.effect = mode.value;
    // Client values are clamped to the mode's maxima, and settings for groups the mode lacks are
    // left unset in the edit.
    if (mode.flags & kFlagBrightness) edit.brightness = static_cast<int>(std::min(update.mode.brightness, mode.brightnessMax));
    if (mode.flags & kFlagSpeed) edit.speed = static_cast<int>(std::min(update.mode.speed, mode.speedMax));
    if (mode.flags & kFlagDirectionLR) edit.left = update.mode.direction == kDirectionLeft;
    // The colour is used only in the specific colour mode with at least one colour given, and then
    // only the first.
    if (mode.flags & kFlagModeColour && update.mode.colourMode == kColourModeSpecific && !update.mode.colours.empty())
        edit.colour = update.mode.colours.front().Rgb();
    if (mode.flags & kFlagRandomColour) edit.sevenColour = update.mode.colourMode == kColourRandom;
    // With no screen callback, a default screen size is passed on to the apply sequence.
    const ScreenSize screen = screen_ ? screen_() : ScreenSize{};
    // The panel's apply sequence stores every edit in the profile, so an update and a save of a
    // mode (1101, 1102) end the same way.
    ApplyLightingEdit(*engine, *panel, edit, screen.width, screen.height);
}

}  // namespace sdk
