#pragma once
// The main window's part of the lighting SDK server (MainWndSdk.cpp).
#include <memory>

#include "app/sdk/SdkService.h"
#include "app/shell/MainWnd.h"

struct CMainWnd::SdkState {
    std::unique_ptr<sdk::CService> service;
    uint16_t portForThisRun = 0;  // from the command line: on for this run at this port
    uint16_t port = 0;            // the port it runs on
    std::string lastErrorKey;     // why the last start failed, for the settings window
};
