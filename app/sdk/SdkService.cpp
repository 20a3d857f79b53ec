#include "app/sdk/SdkService.h"

namespace sdk {

CService::CService(std::function<CDeviceList*()> deviceList, std::function<ScreenSize()> screen)
    : host_(std::move(deviceList), std::move(screen)), server_(host_) {
    host_.listChanged = [this] { server_.NotifyDeviceListUpdated(); };
    server_.clientGone = [this](const ISession& client) { host_.ClientGone(client); };
}

CService::~CService() {
    // Clients first, so that no request arrives while the lights are handed back.
    server_.clientGone = nullptr;
    server_.Stop();
    host_.Direct().ReleaseAll();
}

bool CService::Start(uint16_t port, std::string& error) { return server_.Start(port, error); }

}  // namespace sdk
