#include "app/sdk/SdkServer.h"

#include <QHostAddress>
#include <QTimer>

#include <sys/socket.h>

#include <algorithm>

#include "app/sdk/SdkProtocol.h"
#include "platform/DebugOutput.h"

namespace sdk {

namespace {

// A client that streams LED updates is read once per interval, everything it sent since in one
// go: only the newest colours of each batch are run (the session skips the rest by their
// headers), and the device takes a frame at most every few milliseconds anyway. A client that
// sends far faster than that has its bytes wait in the kernel's buffers meanwhile; each turn
// empties ours, so its frames wait at most behind what its own send buffer holds.
constexpr int kLedReadIntervalMs = 2;
// The socket's own buffer stays small: the rest is read past it in large chunks.
constexpr qint64 kSocketBufferBytes = 64 * 1024;
constexpr size_t kReadChunkBytes = 256 * 1024;
// More than one largest packet, so a turn always completes one.
constexpr size_t kMaxReadPerTurnBytes = 8 * 1024 * 1024;

}  // namespace

struct CServer::Client {
    QTcpSocket* socket = nullptr;
    std::unique_ptr<CSession> session;
    bool dropped = false;
    QTimer paced;
    std::unique_ptr<uint8_t[]> chunk = std::make_unique_for_overwrite<uint8_t[]>(kReadChunkBytes);
};

CServer::CServer(IControllerHost& host) : host_(host) {
    for (QTcpServer* server : {&v4_, &v6_}) {
        server->setMaxPendingConnections(kMaxClients);
        QObject::connect(server, &QTcpServer::newConnection, [this, server] { Accept(*server); });
    }
}

CServer::~CServer() { Stop(); }

bool CServer::Start(uint16_t port, std::string& error) {
    Stop();
    if (!v4_.listen(QHostAddress::LocalHost, port)) {
        error = v4_.serverError() == QAbstractSocket::AddressInUseError
                    ? "port " + std::to_string(port) + " is already in use by another program"
                    : "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + v4_.errorString().toStdString();
        return false;
    }
    // Without IPv6 on the machine, 127.0.0.1 alone serves.
    if (!v6_.listen(QHostAddress::LocalHostIPv6, v4_.serverPort()))
        DebugOutput(("SDK server: no ::1 listener: " + v6_.errorString().toStdString()).c_str());
    return true;
}

void CServer::Stop() {
    v4_.close();
    v6_.close();
    for (auto& client : clients_) Drop(*client);
    RemoveDropped();
}

bool CServer::Listening() const { return v4_.isListening(); }

uint16_t CServer::Port() const { return v4_.serverPort(); }

void CServer::Accept(QTcpServer& server) {
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        if (clients_.size() >= static_cast<size_t>(kMaxClients)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        socket->setReadBufferSize(kSocketBufferBytes);
        auto client = std::make_unique<Client>();
        Client* raw = client.get();
        raw->socket = socket;
        raw->paced.setSingleShot(true);
        raw->paced.setTimerType(Qt::PreciseTimer);
        QObject::connect(&raw->paced, &QTimer::timeout, [this, raw] { Read(*raw); });
        raw->session = std::make_unique<CSession>(host_, [this, raw](std::vector<uint8_t> bytes) { Send(*raw, std::move(bytes)); });
        QObject::connect(socket, &QTcpSocket::readyRead, [this, raw] { Read(*raw); });
        QObject::connect(socket, &QTcpSocket::disconnected, [this, raw] {
            Drop(*raw);
            RemoveDropped();
        });
        clients_.push_back(std::move(client));
        Read(*raw);
    }
}

void CServer::Read(Client& client) {
    // A client that streams LED updates waits for its next turn.
    if (client.dropped || client.paced.isActive()) return;
    const uint64_t ledUpdatesBefore = client.session->LedUpdates();
    TakeIncoming(client);
    if (!client.session->Receive({}) && !client.dropped) {
        DebugOutput("SDK server: a client sent a packet over the size limit; closing it");
        Drop(client);
    }
    // Removal waits for the next turn: the socket's own signal may still be on the stack.
    if (client.dropped) QTimer::singleShot(0, [this] { RemoveDropped(); });
    else if (kLedReadIntervalMs > 0 && client.session->LedUpdates() != ledUpdatesBefore) client.paced.start(kLedReadIntervalMs);
}

// What the socket holds for us (its own buffer first, then the kernel's, read past the socket in
// large chunks), up to kMaxReadPerTurnBytes, goes to the session, which runs it after. An end of
// stream or an error is left for the socket to find on its next read.
void CServer::TakeIncoming(Client& client) {
    const QByteArray buffered = client.socket->readAll();
    client.session->Feed(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(buffered.constData()), static_cast<size_t>(buffered.size())));
    const int fd = static_cast<int>(client.socket->socketDescriptor());
    for (size_t taken = 0; fd >= 0 && taken < kMaxReadPerTurnBytes;) {
        const ssize_t got = ::recv(fd, client.chunk.get(), kReadChunkBytes, MSG_DONTWAIT);
        if (got <= 0) break;
        client.session->Feed(std::span<const uint8_t>(client.chunk.get(), static_cast<size_t>(got)));
        taken += static_cast<size_t>(got);
    }
}

void CServer::Send(Client& client, std::vector<uint8_t> bytes) {
    if (client.dropped) return;
    // One write per packet, header and payload together.
    client.socket->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    if (client.socket->bytesToWrite() > kMaxQueuedBytes) {
        DebugOutput("SDK server: a client does not read its replies; closing it");
        Drop(client);
        QTimer::singleShot(0, [this] { RemoveDropped(); });
    }
}

void CServer::Drop(Client& client) {
    if (client.dropped) return;
    client.dropped = true;
    // The rest of a batch it sent is not run: a dropped client must not take a device's lights.
    client.session->Close();
    client.socket->disconnect();
    client.socket->abort();
    if (clientGone) clientGone(*client.session);
}

void CServer::RemoveDropped() {
    for (auto& client : clients_)
        if (client->dropped && client->socket) {
            client->socket->deleteLater();
            client->socket = nullptr;
        }
    std::erase_if(clients_, [](const std::unique_ptr<Client>& client) { return client->dropped; });
}

void CServer::NotifyDeviceListUpdated() {
    for (auto& client : clients_)
        if (!client->dropped) client->session->NotifyDeviceListUpdated();
}

}  // namespace sdk
