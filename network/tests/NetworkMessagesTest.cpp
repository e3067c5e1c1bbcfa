// The message tables, GNException and the kit error map.

#include "foundation/core/GBasicFramework.h"
#include "foundation/prefs/GStringManager.h"
#include "foundation/text/GASCIIEncoding.h"
#include "network/errors/GNException.h"
#include "network/errors/GNKitErrorToMessageID.h"
#include "network/errors/GNMessageIDs.h"
#include "network/errors/GNMessageTables.h"
#include "support/NetworkTestSupport.h"

#include <gtest/gtest.h>

using network_test::Utf8;

namespace
{
class NetworkMessagesTest : public ::testing::Test
{
protected:
    static std::string Text(int id)
    {
        GString text;
        if (!GStringManager::GetString(GString("enUS"), id, text))
            return "<none>";
        return Utf8(text);
    }

    // Counts the IDs that have a row, with both ends included, so gaps in the range lower the
    // count. From 99500 to 99509 a full range gives 10.
    static int CountIDs(int first, int last)
    {
        int count = 0;
        GString text;
        for (int id = first; id <= last; ++id)
        {
            if (GStringManager::GetString(GString("enUS"), id, text))
                ++count;
        }
        return count;
    }

    network_test::NetworkScope mNetwork;
};
} // namespace

TEST_F(NetworkMessagesTest, TablesHoldTheirIDs)
{
    // From 10111000 to 10111238 there are 239 numbers; without the three gaps checked below, 236
    // remain.
    EXPECT_EQ(236, CountIDs(kGNMsgFirstNetworkMessage, kGNMsgLastNetworkMessage));
    for (int unused : {10111164, 10111175, 10111177})
        EXPECT_EQ("<none>", Text(unused)) << unused;
    EXPECT_EQ(10, CountIDs(99500, 99509));
    EXPECT_EQ(7, CountIDs(99600, 99606));
    EXPECT_EQ(17, CountIDs(kGNMsgFirstEmailMessage, kGNMsgLastEmailMessage));
}

TEST_F(NetworkMessagesTest, TextsAreExact)
{
    // These are the raw rows, with %1 and %2 still in place. Double and trailing spaces belong to
    // the texts: several rows are fragments that are joined to other text, so trimming one would
    // change the final message.
    const std::pair<int, const char*> texts[] = {
        {10111000, "General network error"},
        {10111001, "Internal network subsystem error: %1"},
        {10111062, "Operation would block"},
        {10111088, "Connection refused"},
        {10111098, "Too many levels of remote in path"},
        {10111104, "The requested name is valid, but does not have an IP address at the Domain Name Server.  "
                   "Please check the DNS setup."},
        {10111146, "Failed to load libgnkit.so"},
        {10111180, "LDAP search error %1: %2"},
        {10111238, "Message too short"},
        {99500, "Creating e-mail message"},
        {99509, "Detailed description: \"%1\""},
        {99600, "Error while setting the SMTP server: "},
        {99604, "Error while initializing e-mail send operation: "},
        {99605, " (error code: %1)"},
        {99606, " or "},
    };
    for (const auto& [id, text] : texts)
        EXPECT_EQ(text, Text(id)) << id;
    // Rows that nothing raises still carry a text of their own.
    for (int id : {10111002, 10111060, 10111147, 10111176, 10111207})
        EXPECT_FALSE(Text(id).empty() || Text(id) == "<none>") << id;
}

TEST(NetworkMessagesRestartTest, ASecondStartKeepsEarlierTexts)
{
    GBasicFramework foundation; // keeps the string tables across the layer's restart
    GNInitialize();
    // Changes a row between the two starts. If GNInitialize wrote its rows without regard to
    // existing ones, the second start would bring back "General network error".
    GStringManager::GetOrCreateTable(GString("enUS"))
        ->Set(10111000, GString("Replaced"), GASCIIEncoding::GetInstance());
    GNTerminate();
    GNInitialize();
    EXPECT_EQ("Replaced", Utf8(GStringManager::GetString(10111000)));
    // A row that was left alone must still be there after the restart.
    EXPECT_EQ("Message too short", Utf8(GStringManager::GetString(10111238)));
    GNTerminate();
}

TEST_F(NetworkMessagesTest, ExceptionArguments)
{
    // The arguments fill the placeholders in order: 49 replaces %1 and x replaces %2 in "LDAP
    // search error %1: %2". The exception and its message must agree on the number of arguments.
    const GNException search(kGNMsgLdapSearchError, GString("49"), GString("x"));
    EXPECT_EQ(kGNMsgLdapSearchError, search.GetMessageID());
    EXPECT_EQ("LDAP search error 49: x", Utf8(search.GetMessage().GetText()));
    EXPECT_EQ(2, search.GetArguments().GetCount());
    EXPECT_EQ(2, search.GetMessage().GetArgumentCount());

    const GNException one(kGNMsgLdapSearchError, GString("49"), GString(""));
    EXPECT_EQ(1, one.GetArguments().GetCount());
    EXPECT_EQ(1, one.GetMessage().GetArgumentCount());

    const GNException empty(kGNMsgLdapSearchError, GString(""));
    EXPECT_EQ(1, empty.GetArguments().GetCount());

    const GNException internal(kGNMsgInternalNetworkError, GString("999"));
    EXPECT_EQ("Internal network subsystem error: 999", Utf8(internal.GetMessage().GetText()));
    // The copy must carry the ID and the arguments, because the text with 999 filled in is asked
    // of the copy.
    const GNException copy(internal);
    EXPECT_EQ("Internal network subsystem error: 999", Utf8(copy.GetMessageText()));
    EXPECT_EQ(kGNMsgInternalNetworkError, copy.GetMessageID());

    const GNException plain(kGNMsgKitLoadFailed);
    EXPECT_EQ(0, plain.GetArguments().GetCount());
    EXPECT_EQ("Failed to load libgnkit.so", Utf8(plain.GetMessageText()));
    try
    {
        // Thrown as GNException and caught as a reference to the base class. The reference avoids
        // slicing, so the handler still gets the text of the object that was thrown.
        throw GNException(kGNMsgKitLoadFailed);
    }
    catch (const GException& caught)
    {
        EXPECT_EQ("Failed to load libgnkit.so", Utf8(caught.GetMessageText()));
    }
}

TEST(GNKitErrorToMessageIDTest, MapsByFamilyInOrder)
{
    // One call and its expected answer: the error code, the families to consult as bits of a mask,
    // and the message ID.
    struct Case
    {
        int mCode;
        int mMask;
        int mMessage;
    };
    // One code can mean different things in different families. Code 104 gives 10111120 with mask
    // 4, but 10111229 with mask 36, which is 32 + 4: when both families know the code, the one
    // with bit 32 wins. Code 10061 is found with mask 1, while mask 126, which has the other six
    // bits, gives the general message 10111000. The same fallback serves mask 0 and the codes -1
    // and 0, even with all seven bits set.
    const Case cases[] = {
        {107, 32, 10111122},  {107, 4, 10111122},   {100, 99, 10111222},    {100, 31, 10111118},
        {10061, 1, 10111088}, {280, 2, 10111198},   {301, 31, 10111016},    {301, 4, 10111010},
        {278, 31, 10111000},  {10050, 0, 10111000}, {10035, 1, 10111062},   {10071, 1, 10111098},
        {10072, 1, 10111000}, {11004, 1, 10111104}, {225, 64, 10111228},    {119, 32, 10111238},
        {812, 16, 10111221},  {1119, 4, 10111122},  {213, 4, 10111129},     {276, 2, 10111197},
        {434, 96, 10111189},  {104, 36, 10111229},  {104, 4, 10111120},     {10004, 99, 10111116},
        {-1, 127, 10111000},  {0, 127, 10111000},   {10061, 126, 10111000}, {152, 8, 10111021},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.mMessage, GNKitErrorToMessageID(c.mCode, c.mMask)) << c.mCode << " mask " << c.mMask;
}
