#pragma once
// The SDK server as the window runs it: the devices as controllers, the TCP server, and the
// holds of clients on devices' lights. Exists only while the server is on.
#include <functional>
#include <memory>
#include <string>

#include "app/sdk/SdkDeviceHost.h"
#include "app/sdk/SdkServer.h"

namespace sdk {

class CService {
public:
    CService(std::function<CDeviceList*()> deviceList, std::function<ScreenSize()> screen);
    ~CService();
    // False with a reason for a person when the port cannot be had.
    bool Start(uint16_t port, std::string& error);
    CDeviceHost& Host() { return host_; }
    CServer& Server() { return server_; }

private:
    CDeviceHost host_;
    CServer server_;
};

}  // namespace sdk
