#pragma once
// The TCP side of the SDK server: listens on 127.0.0.1 and ::1 only, serves up to kMaxClients
// clients, each with its own session. It runs on the UI thread's event loop: sockets are
// non-blocking and every request touches engines and panels, which live on that thread, so there
// is no hand-over between threads. A client that does not read its replies is dropped once
// kMaxQueuedBytes wait for it, so it never holds up the window or the other clients.
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/sdk/SdkSession.h"

namespace sdk {

class CServer {
public:
    explicit CServer(IControllerHost& host);
    ~CServer();
    CServer(const CServer&) = delete;
    CServer& operator=(const CServer&) = delete;

    // False, with a reason for a person, when the port cannot be had on 127.0.0.1.
    bool Start(uint16_t port, std::string& error);
    void Stop();
    bool Listening() const;
    uint16_t Port() const;
    size_t ClientCount() const { return clients_.size(); }
    // Packet 100 to every client that understands it.
    void NotifyDeviceListUpdated();
    // A client's connection ended (it closed, broke the protocol or stopped reading).
    std::function<void(const ISession&)> clientGone;

private:
    struct Client;
    void Accept(QTcpServer& server);
    void Read(Client& client);
    void TakeIncoming(Client& client);
    void Send(Client& client, std::vector<uint8_t> bytes);
    void Drop(Client& client);
    void RemoveDropped();

    IControllerHost& host_;
    QTcpServer v4_;
    QTcpServer v6_;
    std::vector<std::unique_ptr<Client>> clients_;
};

}  // namespace sdk
