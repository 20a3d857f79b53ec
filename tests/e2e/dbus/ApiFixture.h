#pragma once
// The main window of this process with emulated keyboards (the journey fixture), its bus API
// served on a private session bus, and clients that are separate processes (gdbus), as scripts
// would be. Tests skip when no session bus was started for them.
#include <QProcess>

#include <memory>
#include <string>
#include <vector>

#include "app/dbus/WiredManagerApi.h"
#include "tests/e2e/journey/JourneyFixture.h"

namespace api_test {

struct Answer {
    int exitCode = -1;
    std::string out;
    std::string err;
    bool ok() const { return exitCode == 0; }
};

// A background "gdbus monitor" of the manager's name; the signals it printed so far.
class BusMonitor {
public:
    BusMonitor();
    ~BusMonitor();
    bool Started() const;
    std::string Text();
    // Waits (pumping the UI loop) until the output holds every piece.
    bool WaitFor(const std::vector<std::string>& pieces, int timeoutMs = 5000);
    void Clear();

private:
    QProcess process_;
    std::string text_;
};

class ApiTest : public journey::JourneyTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the window and starts the API; plugs a keyboard and waits for it when productId is given.
    void OpenWithKeyboard(uint16_t productId, const std::string& name);
    std::string DevicePath(uint16_t productId) const;
    // A program run to its end while the window keeps working.
    Answer Run(const std::string& program, const std::vector<std::string>& arguments, int timeoutMs = 15000);
    Answer Call(const std::string& path, const std::string& interfaceMember, const std::vector<std::string>& arguments);
    Answer Device(uint16_t productId, const std::string& method, const std::vector<std::string>& arguments = {});
    // The property as gdbus prints it inside the variant ("'FF0000'", "uint32 2", "true").
    std::string Property(const std::string& path, const std::string& interface, const std::string& name);
    std::string DeviceProperty(uint16_t productId, const std::string& name);
    // The custom colour (red, green, blue) the profile file holds for a light of the keyboard.
    std::vector<int> StoredCustomColour(uint16_t productId, uint32_t light) const;
    // Error name of a failed call ("" when it succeeded).
    static std::string ErrorName(const Answer& answer);

    std::unique_ptr<CWiredManagerApi> api_;
};

}  // namespace api_test
