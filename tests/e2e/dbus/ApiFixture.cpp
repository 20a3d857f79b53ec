/*
 * Backs the bus tests with two helpers. BusMonitor runs "gdbus monitor" as a child process and
 * keeps everything it printed in text_, which WaitFor and Clear work on. ApiTest opens the window,
 * builds CWiredManagerApi from it and waits until the API serves its bus name. Every client call
 * goes through Run, which keeps pumping the UI loop until the child ends, because the API being
 * called lives on this same thread. Call builds the gdbus command line, Device and DeviceProperty
 * find the object path from the device list, and Property and ErrorName cut gdbus's printed answer
 * down to one value.
 */
#include "tests/e2e/dbus/ApiFixture.h"

#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

#include "app/dbus/ApiNames.h"
#include "app/dbus/DeviceState.h"
#include "app/devicelist/DeviceList.h"
#include "app/shell/Application.h"
#include "device/registry/ModelTables.h"
#include "store/KeyboardProfiledata.h"

namespace api_test {

using journey::Pump;
using journey::PumpUntil;

BusMonitor::BusMonitor() {
    // Watches only signals sent by the manager's bus name on the session bus that
    // DBUS_SESSION_BUS_ADDRESS names.
    process_.start("gdbus", {"monitor", "--session", "--dest", kApiBusName});
    process_.waitForStarted(5000);
    // gdbus says "Monitoring signals..." once its match rules are in place.
    WaitFor({"Monitoring"});
}

BusMonitor::~BusMonitor() {
    process_.kill();
    process_.waitForFinished(2000);
}

bool BusMonitor::Started() const { return process_.state() == QProcess::Running; }

std::string BusMonitor::Text() {
    // readAllStandardOutput drains the pipe, so earlier output is kept in text_ and each call
    // returns everything printed so far.
    text_ += process_.readAllStandardOutput().toStdString();
    return text_;
}

// All pieces must appear, in any order; the output is read again on each turn of the loop until
// the time runs out.
bool BusMonitor::WaitFor(const std::vector<std::string>& pieces, int timeoutMs) {
    return PumpUntil([&] {
        const std::string text = Text();
        for (const std::string& piece : pieces)
            if (text.find(piece) == std::string::npos) return false;
        return true;
    }, timeoutMs);
}

void BusMonitor::Clear() {
    // Pending output is drained first so it is dropped with the rest; otherwise it would turn up
    // after the Clear.
    Text();
    text_.clear();
}

void ApiTest::SetUp() {
    // Skips before the base SetUp, so nothing is opened for a test that cannot run.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no session bus: run under dbus-run-session";
    journey::JourneyTest::SetUp();
}

void ApiTest::TearDown() {
    // The API was built from the window, so it is released before the base fixture's teardown
    // runs.
    api_.reset();
    journey::JourneyTest::TearDown();
}

void ApiTest::OpenWithKeyboard(uint16_t productId, const std::string& name) {
    Open();
    api_ = std::make_unique<CWiredManagerApi>(ApiWindowOf(*window_));
    ASSERT_TRUE(api_->Start()) << "the API could not connect to the bus";
    // A productId of 0 opens the window and API with no keyboard plugged.
    if (productId != 0) {
        Plug(productId, name);
        ASSERT_TRUE(WaitConnected(productId));
    }
    ASSERT_TRUE(PumpUntil([&] { return api_->Serving(); }, 15000)) << "the API did not take its bus name";
}

std::string ApiTest::DevicePath(uint16_t productId) const {
    // Takes the first page whose table row has this product id and skips pages with a negative
    // row; an empty path means no such page.
    for (const DevicePageRecord& page : window_->DeviceList()->Pages())
        if (page.pageRow >= 0 && kPageTable[static_cast<size_t>(page.pageRow)].productId == productId)
            return DeviceObjectPath(StableDeviceId(page));
    return {};
}

Answer ApiTest::Run(const std::string& program, const std::vector<std::string>& arguments, int timeoutMs) {
    QProcess process;
    QStringList list;
    for (const std::string& argument : arguments) list << QString::fromStdString(argument);
    process.start(QString::fromStdString(program), list);
    Answer answer;
    if (!process.waitForStarted(5000)) {
        answer.err = "cannot start " + program;
        return answer;
    }
    // The manager answers on this thread: the loop must keep turning while the client waits.
    const bool ended = PumpUntil([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    if (!ended) {
        process.kill();
        process.waitForFinished(2000);
        answer.err = program + " did not end";
        return answer;
    }
    // A crash or a kill gives -1, so ok() is false even if the exit code happened to be 0.
    answer.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    answer.out = process.readAllStandardOutput().toStdString();
    answer.err = process.readAllStandardError().toStdString();
    return answer;
}

Answer ApiTest::Call(const std::string& path, const std::string& interfaceMember, const std::vector<std::string>& arguments) {
    // For example Property builds: gdbus call --session --dest <bus name> --object-path <path>
    // --method org.freedesktop.DBus.Properties.Get <interface> <name>.
    std::vector<std::string> all{"call", "--session", "--dest", kApiBusName, "--object-path", path, "--method", interfaceMember};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return Run("gdbus", all);
}

Answer ApiTest::Device(uint16_t productId, const std::string& method, const std::vector<std::string>& arguments) {
    return Call(DevicePath(productId), std::string(kApiDeviceInterface) + "." + method, arguments);
}

std::string ApiTest::Property(const std::string& path, const std::string& interface, const std::string& name) {
    const Answer answer = Call(path, "org.freedesktop.DBus.Properties.Get", {interface, name});
    if (!answer.ok()) return "error: " + answer.err;
    // "(<'FF0000'>,)\n"
    const size_t open = answer.out.find('<');
    const size_t close = answer.out.rfind('>');
    // For "(<'FF0000'>,)", open is 1 and close is 10, so substr(2, 8) gives "'FF0000'". Output
    // with no angle brackets is returned whole.
    return open == std::string::npos || close == std::string::npos ? answer.out : answer.out.substr(open + 1, close - open - 1);
}

std::string ApiTest::DeviceProperty(uint16_t productId, const std::string& name) {
    return Property(DevicePath(productId), kApiDeviceInterface, name);
}

std::vector<int> ApiTest::StoredCustomColour(uint16_t productId, uint32_t light) const {
    // Reads the profile file again into a fresh profile object, so the result is what reached the
    // disk and not the engine's memory.
    CTorvanelKeyboardDevice& engine = *Engine(productId);
    CKeyboardProfiledata stored;
    stored.SetDeviceIndex(engine.Profile().GetDeviceIndex());
    stored.LoadSection(engine.GetProfilePath());
    const auto colours = stored.GetCustomLightColors(stored.GetCustomLightGroup(), engine.LightCount());
    // A light index past the stored colours gives an empty vector.
    if (light >= colours.size()) return {};
    return {colours[light].Red, colours[light].Green, colours[light].Blue};
}

std::string ApiTest::ErrorName(const Answer& answer) {
    if (answer.ok()) return {};
    // "GDBus.Error:org.zorv.WiredManager1.Error.OutOfRange: message"
    const std::string marker = "GDBus.Error:";
    const size_t at = answer.err.find(marker);
    // Without the marker (for example "cannot start gdbus"), all of stderr is returned.
    if (at == std::string::npos) return answer.err;
    const size_t start = at + marker.size();
    // The name ends at the next colon. If there is none, find gives npos and substr runs to the
    // end of the text.
    return answer.err.substr(start, answer.err.find(':', start) - start);
}

}  // namespace api_test
