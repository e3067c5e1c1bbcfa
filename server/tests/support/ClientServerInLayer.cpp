/*
 * Binds a probe socket to loopback with port 0, so that the system picks a free port, and starts
 * the synchronisation server on that number.
 */
#include "support/ClientServerInLayer.h"

#include "foundation/core/GRangeList.h"
#include "server/app/GCVToolsLayer.h"
#include "server/soap/GCVTClientSoapServer.h"

#include <memory>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

int StartClientServerInLayer()
{
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    const bool picked = bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    // Closed before the server starts, as the probe itself would keep the port taken.
    close(probe);
    if (!picked)
        return -1;
    GRangeList ports;
    ports.Add(ntohs(address.sin_port));
    auto server = std::make_unique<GCVTClientSoapServer>(ports, &GCVToolsLayer::GetSynchronizeServices);
    server->Start();
    // Read before the move, which leaves the pointer empty.
    const int port = server->GetPort();
    GCVToolsLayer::SetClientSoapServer(std::move(server));
    return port;
}
