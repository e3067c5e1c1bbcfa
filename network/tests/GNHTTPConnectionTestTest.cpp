// The HTTP connection test against the peer on 127.0.0.1.

#include "network/component/GNFactory.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GStdStringBridge.h"
#include "network/front/GNFront.h"
#include "network/component/GNKitText.h"
#include "network/http/PNLinuxIPWorksHTTPConnectionTestImp.h"
#include "support/HTTPPeer.h"
#include "support/NetworkTestSupport.h"

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

using namespace network_test;

// Runs the connection test once against a peer that answers and once against a port that refuses.
// TestConnection returns 0 on success and an error code on failure, and IsConnected has to agree
// with it.
TEST(GNHTTPConnectionTestTest, ReachableAndRefused)
{
    NetworkScope scope;
    HTTPPeer peer;
    ASSERT_NE(0, peer.Port());
    std::unique_ptr<PNLinuxHTTPConnectionTestImp> test(GNGetFactory()->NewHTTPConnectionTest());
    EXPECT_FALSE(test->IsConnected());
    EXPECT_EQ(0, test->TestConnection(ToGString(peer.URL("/echo"), GUTF8Encoding::GetInstance())));
    EXPECT_TRUE(test->IsConnected());

    // A bound port that never listens refuses the connection.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed address asks for port 0, so the system picks a free port, and getsockname tells
    // which one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size));
    // A new object, so that the earlier success can't influence the result.
    std::unique_ptr<PNLinuxHTTPConnectionTestImp> refused(GNGetFactory()->NewHTTPConnectionTest());
    EXPECT_EQ(10061, refused->TestConnection(
                         ToGString("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/",
                                   GUTF8Encoding::GetInstance())));
    EXPECT_FALSE(refused->IsConnected());
    // Closed only after the attempt; until then no other program can take the port and accept the
    // connection.
    close(fd);
}

TEST(GNHTTPConnectionTestTest, TheLastConnectionEventCounts)
{
    NetworkScope scope;
    std::unique_ptr<PNLinuxHTTPConnectionTestImp> product(GNGetFactory()->NewHTTPConnectionTest());
    // The concrete class is needed to fire the event by hand, so no network traffic is involved.
    auto* test = dynamic_cast<PNLinuxIPWorksHTTPConnectionTestImp*>(product.get());
    ASSERT_NE(nullptr, test);
    test->FireConnected(0, "connected");
    EXPECT_TRUE(test->IsConnected());
    // The same object was connected a moment ago. A later event with an error code must take that
    // back.
    test->FireConnected(10061, "refused");
    EXPECT_FALSE(test->IsConnected());
}
