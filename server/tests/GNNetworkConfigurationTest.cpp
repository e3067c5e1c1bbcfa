// The address selection over tables of interfaces, the text forms, and the
// machine's own loopback interface.

#include "server/net/GNNetworkConfiguration.h"
#include "server/net/platform/PNLinuxNetworkConfigBSDImp.h"

#include "foundation/core/GBasicFramework.h"
#include "foundation/text/GUTF8Encoding.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
using Entry = PNLinuxNetworkConfigBSDImp::Entry;

// The first octet sits in the highest byte: 0x7F000001 splits into 7F, 00, 00, 01 and reads
// 127.0.0.1.
constexpr uint32_t kLoopback = 0x7F000001u;
constexpr uint32_t kEthernet = 0xC0A8010Au; // 192.168.1.10
constexpr uint32_t kBridge = 0xAC110001u;   // 172.17.0.1

// After the name and address come three flags: up, loopback and hardware. A bridge has neither of
// the last two, which is what ranks it between the other kinds.
Entry Lo()
{
    return Entry{"lo", kLoopback, true, true, false};
}
Entry Eth(bool up = true)
{
    return Entry{"eth0", kEthernet, up, false, true};
}
Entry Bridge()
{
    return Entry{"docker0", kBridge, true, false, false};
}

std::string Text(uint32_t address)
{
    GString text;
    GNNetworkConfiguration::AddressToText(address, text);
    return text.GetBytes(GUTF8Encoding::GetInstance()).GetCString();
}

// The foundation is started and ended around each test, so no string made in a test body outlives
// it.
class GNNetworkConfigurationTest : public ::testing::Test
{
protected:
    void SetUp() override { GBasicFramework::Initialize(); }
    void TearDown() override { GBasicFramework::Terminate(); }
};
} // namespace

TEST_F(GNNetworkConfigurationTest, PrimaryAddressSelection)
{
    struct Case
    {
        const char* name;
        std::vector<Entry> entries;
        uint32_t expected;
    };
    // The cases fix an order of preference among interfaces that are up: hardware, then any other
    // that is not loopback, then loopback, then 0. Position in the list does not outweigh kind:
    // with lo, docker0 and eth0 the result is eth0's address although docker0 comes earlier.
    const Case cases[] = {
        {"loopback first", {Lo(), Eth()}, kEthernet},
        {"loopback last", {Eth(), Lo()}, kEthernet},
        {"hardware before a bridge listed first", {Lo(), Bridge(), Eth()}, kEthernet},
        {"down interface skipped", {Lo(), Eth(false)}, kLoopback},
        {"no hardware: first other address", {Lo(), Bridge()}, kBridge},
        {"only loopback", {Lo()}, kLoopback},
        {"none", {}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, PNLinuxNetworkConfigBSDImp::SelectPrimary(c.entries)) << c.name;
}

TEST_F(GNNetworkConfigurationTest, AddressTexts)
{
    EXPECT_EQ("0.0.0.0", Text(0));
    EXPECT_EQ("255.255.255.255", Text(0xFFFFFFFFu));
    EXPECT_EQ("127.0.0.1", Text(kLoopback));

    struct Case
    {
        const char* text;
        bool valid;
        uint32_t number;
    };
    // Exactly four decimal parts from 0 to 255 are accepted, with nothing after them. The last
    // case guards against overflow: 4294967297 is 2 to the 32nd plus 1, so a parser that wrapped
    // at 32 bits would see 1 and accept it as 1.0.0.1.
    const Case cases[] = {
        {"127.0.0.1", true, kLoopback},
        {"255.255.255.255", true, 0xFFFFFFFFu},
        {"1.2.3", false, 0},
        {"1.2.3.4.5", false, 0},
        {"256.0.0.1", false, 0},
        {"1.2.3.-1", false, 0},
        {"1..3.4", false, 0},
        {"a.b.c.d", false, 0},
        {"", false, 0},
        {"1.2.3.4 ", false, 0},
        {"4294967297.0.0.1", false, 0},
    };
    for (const Case& c : cases)
    {
        uint32_t number = 0;
        EXPECT_EQ(c.valid, GNNetworkConfiguration::TextToAddress(GString(c.text), number)) << c.text;
        // The number is compared only after a success; the test sets no rule for its value after a
        // failure.
        if (c.valid)
        {
            EXPECT_EQ(c.number, number) << c.text;
        }
    }
}

TEST_F(GNNetworkConfigurationTest, LoopbackIsLocalOnThisMachine)
{
    GNNetworkConfiguration configuration;
    EXPECT_TRUE(configuration.IsLocalAddress(GString("127.0.0.1")));
    // Text that is not a valid address is simply not local, even when it begins like the loopback
    // address.
    EXPECT_FALSE(configuration.IsLocalAddress(GString("127.0.0")));
    EXPECT_FALSE(configuration.IsLocalAddress(GString("127.0.0.1.1")));
    EXPECT_FALSE(configuration.IsLocalAddress(GString("127.0.0.257")));

    GTable<GString> texts;
    ASSERT_TRUE(configuration.GetAddresses(texts));
    bool sawLoopback = false;
    // The whole list is searched because the order of the interfaces, and how many there are,
    // depend on the machine.
    for (int i = 0; i < texts.GetCount(); ++i)
        sawLoopback =
            sawLoopback ||
            std::string(texts[i].GetBytes(GUTF8Encoding::GetInstance()).GetCString()) == "127.0.0.1";
    EXPECT_TRUE(sawLoopback);

    GString primary;
    EXPECT_TRUE(configuration.GetPrimaryAddress(primary));
    EXPECT_FALSE(primary.IsEmpty());
}
