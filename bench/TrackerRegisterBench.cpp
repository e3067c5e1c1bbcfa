// The connection tracker's work for one client registering while 100,000
// clients are known, against the same work while 1,000 are known: the
// registration after its ping, the status check, the subscription and the
// push lookup of its user. Every client has asked for its files once, so
// activity records fill their bound too. Each iteration registers the last
// client again, as a client that restarts does: its entry is replaced at
// the end of the table. The ratio (ours / reference) should stay near 1;
// a search through the table would make it about 100.

#include "foundation/startup/GBasicFramework.h"
#include "server/clients/GCVTConnectionTracker.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Fewer than a peer address may hold.
constexpr int kClientsPerPeer = 4000;

struct Client
{
    GCVTConnectionInfo mInfo;
    GCVTClientKey mKey;
};

std::vector<Client> MakeClients(int count)
{
    std::vector<Client> clients;
    clients.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        Client client;
        client.mInfo.mUserName = GString(("user" + std::to_string(i)).c_str());
        client.mInfo.mURL = GBuffer("http://desk.example");
        client.mInfo.mPort = 5000 + i % 1000;
        client.mInfo.mPeerAddress = GBuffer(
            ("10." + std::to_string(i / kClientsPerPeer) + "." + std::to_string(i % 250) + ".1").c_str());
        client.mInfo.mMajorVersion = 1;
        client.mInfo.mMinorVersion = 2;
        client.mInfo.mAdditionalClientInfo = GString("Desk 12.1");
        client.mKey = GCVTClientKey{client.mInfo.mUserName, client.mInfo.mURL, client.mInfo.mPort,
                                    client.mInfo.mPeerAddress};
        clients.push_back(std::move(client));
    }
    return clients;
}

void Register(GCVTConnectionTracker& tracker, const Client& client, GTable<GCVTConnectionInfo>& connections)
{
    tracker.RecordRegistration(client.mInfo);
    benchmark::DoNotOptimize(tracker.NeedsReconnect(client.mKey));
    benchmark::DoNotOptimize(tracker.IsRegistered(client.mKey));
    tracker.AddSubscription(client.mKey, 5);
    tracker.GetUserConnections(client.mInfo.mUserName, connections);
}

void RegisterAmong(benchmark::State& state, int known)
{
    GBasicFramework::Initialize();
    {
        const std::vector<Client> clients = MakeClients(known);
        auto tracker = std::make_unique<GCVTConnectionTracker>();
        GTable<GCVTConnectionInfo> connections;
        for (const Client& client : clients)
        {
            tracker->RecordUserActivity(client.mInfo.mUserName, client.mInfo.mPeerAddress);
            Register(*tracker, client, connections);
        }
        for (auto _ : state)
            Register(*tracker, clients.back(), connections);
        state.SetItemsProcessed(state.iterations());
    }
    GBasicFramework::Terminate();
}

void TrackerRegisterOurs(benchmark::State& state)
{
    RegisterAmong(state, 100000);
}

void TrackerRegisterReference(benchmark::State& state)
{
    RegisterAmong(state, 1000);
}
} // namespace

BENCHMARK(TrackerRegisterOurs)->Name("TrackerRegister/ours");
BENCHMARK(TrackerRegisterReference)->Name("TrackerRegister/reference");
