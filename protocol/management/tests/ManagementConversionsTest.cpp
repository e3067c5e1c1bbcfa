/*
 * Converts values to their wire form and back, and compares the exact wire text as well as what
 * returns. Messages come first: an "s" form carries an id with its arguments, an "S" form a
 * counted literal. Tests that look at message texts rely on the registration done once for the
 * whole suite. In several tests the target is filled with other values beforehand, which shows
 * that a conversion replaces the old content.
 */
#include "protocol/management/conversions/ManagementConversions.h"
#include "foundation/text/GStdStringBridge.h"
#include "protocol/management/conversions/ManagementMessages.h"

#include "foundation/core/GRangeList.h"
#include "foundation/prefs/GStringManager.h"
#include "foundation/prefs/GStringTable.h"
#include "foundation/tests/support/FoundationTest.h"
#include "foundation/text/GUTF8Encoding.h"

#include <string>

namespace
{

class ManagementConversionsTest : public FoundationTest
{
protected:
    static void SetUpTestSuite()
    {
        // This static method hides the one of the base class, which therefore has to be called by
        // hand, and before the messages are registered.
        FoundationTest::SetUpTestSuite();
        RegisterManagementMessages();
    }
};

GLngString MessageFrom(const std::string& wire)
{
    GLngString message;
    ConvertMessageFromSoap(wire, message);
    return message;
}

TEST_F(ManagementConversionsTest, ErrorTextShowsTheRegisteredMessage)
{
    GCVAServiceSoap::ReturnValue answer;
    // Read from the left: "s" for a message with an id, the id 5206001, 1 argument, and that
    // argument as a string "S" of 3 characters, "bob".
    answer.mError = "s 5206001 1 S 3 bob";
    GLngString error;
    ConvertErrorFromSoap(answer, error);
    EXPECT_EQ(kMsgUserAlreadyExists, error.GetStringID());
    EXPECT_EQ("Could not add user bob. User already exists.",
              ToStdString(error.GetText(), GUTF8Encoding::GetInstance()));

    // The way back writes the id and the argument again, not the English sentence made from them.
    GCVAServiceSoap::ReturnValue back;
    ConvertErrorToSoap(error, back);
    EXPECT_EQ("s 5206001 1 S 3 bob", back.mError);
}

TEST_F(ManagementConversionsTest, SuccessAndLiteralMessages)
{
    // An empty text and a literal of length 0 both read as success, while writing gives only the
    // second form. Its two blanks in a row enclose the text of no characters; the last 0 is the
    // number of arguments.
    EXPECT_TRUE(MessageFrom("").IsEmpty());
    EXPECT_TRUE(MessageFrom("S 0  0").IsEmpty());
    std::string empty;
    ConvertMessageToSoap(GLngString(), empty);
    EXPECT_EQ("S 0  0", empty);

    // A literal with blanks and non-ASCII characters is counted, not escaped.
    GLngString literal(GString::FromUTF8("Ordner \xC3\xA9t\xC3\xA9 2 fehlt"));
    std::string wire;
    ConvertMessageToSoap(literal, wire);
    // The 18 counts characters, not bytes: the two accented letters take two bytes each, so the
    // text has 20 bytes in UTF-8.
    EXPECT_EQ("S 18 Ordner \xC3\xA9t\xC3\xA9 2 fehlt 0", wire);
    EXPECT_EQ(literal, MessageFrom(wire));
}

TEST_F(ManagementConversionsTest, TextThatIsNoMessageFormIsNeverSuccess)
{
    // Such texts used to read as the empty message, that is as success.
    for (const char* text : {"Server is gone", "x", "S 40 too short 0", "s"})
    {
        // The whole text is kept as a literal, even where it starts like a message: "S 40"
        // announces more characters than follow, and the lone "s" has no id.
        GLngString message = MessageFrom(text);
        EXPECT_FALSE(message.IsEmpty()) << text;
        EXPECT_FALSE(message.HasStringID()) << text;
        EXPECT_EQ(std::string(text), ToStdString(message.GetLiteralText(), GUTF8Encoding::GetInstance()))
            << text;
    }
}

TEST_F(ManagementConversionsTest, LngStringResultBothWays)
{
    GCVASResult<GLngString> result;
    result.mValue = GLngString(kMsgNoReadAccessFor);
    result.mValue.AddArgument(GString("/srv/presets"));
    GCVAServiceSoap::LngStringRV wire;
    ConvertLngStringRVToSoap(result, wire);
    // Error and value travel in separate members, so an unset error is still written out, in its
    // success form. The 12 in the value below is the length of "/srv/presets".
    EXPECT_EQ("S 0  0", wire.mError);
    EXPECT_EQ("s 5206020 1 S 12 /srv/presets", wire.mLngString);

    GCVASResult<GLngString> back;
    ConvertLngStringRVFromSoap(wire, back);
    EXPECT_TRUE(back.mError.IsEmpty());
    EXPECT_EQ("No read access for /srv/presets.",
              ToStdString(back.mValue.GetText(), GUTF8Encoding::GetInstance()));
}

TEST_F(ManagementConversionsTest, RegisteringTwiceChangesNothing)
{
    GStringTable* table = GStringManager::FindTable(GString("enUS"));
    ASSERT_NE(nullptr, table);
    // The count alone would miss a text that was replaced, so one text is compared as well.
    int count = table->GetCount();
    GString text = GStringManager::GetString(kMsgNoGroupExportsFile);
    RegisterManagementMessages();
    EXPECT_EQ(count, table->GetCount());
    EXPECT_EQ(text, GStringManager::GetString(kMsgNoGroupExportsFile));
    EXPECT_EQ(nullptr, table->Find(5206007));
    // The ids run from the first constant to the last with a single gap, 5206007. An id in this
    // range that is left out of the registration makes the loop fail.
    for (int id = kMsgServerSettingFailed; id <= kMsgConnectionFailed; ++id)
        EXPECT_EQ(id != 5206007, table->Find(id) != nullptr) << id;
    EXPECT_EQ("Could not sync a.pdf.\nNo group exports this file.",
              []
              {
                  GLngString message(kMsgNoGroupExportsFile);
                  message.AddArgument(GString("a.pdf"));
                  return ToStdString(message.GetText(), GUTF8Encoding::GetInstance());
              }());
}

TEST_F(ManagementConversionsTest, TextsBytesAndPaths)
{
    EXPECT_EQ("", StringToSoap(GString()));
    EXPECT_EQ("J\xC3\xBCrgen", StringToSoap(GString::FromUTF8("J\xC3\xBCrgen")));
    EXPECT_EQ(GString::FromUTF8("J\xC3\xBCrgen"), StringFromSoap("J\xC3\xBCrgen"));
    // The length 5 puts a zero byte inside the string; the conversion ends there, so "cd" is lost.
    EXPECT_EQ(GString("ab"), StringFromSoap(std::string("ab\0cd", 5)));

    EXPECT_EQ("abc", BufferToSoap(GBuffer("abc")));
    EXPECT_TRUE(GBuffer("abc") == BufferFromSoap("abc"));

    // By the end of the round trip the step up has cancelled "presets", leaving "/srv/shared".
    GPathName path = PathFromSoap("/srv/presets/../shared");
    std::string back;
    ConvertPathToSoap(path, back);
    EXPECT_EQ("/srv/shared", back);
}

TEST_F(ManagementConversionsTest, RangeLists)
{
    GRangeList list;
    list.AddRange(41500, 41505);
    std::string text;
    ConvertRangeListToSoap(list, text);
    EXPECT_EQ("41500-41505", text);

    GRangeList parsed;
    // This entry must vanish: if parsing added to the list, the 3 would turn up in the text
    // written below.
    parsed.Add(3);
    ConvertRangeListFromSoap("1-2,7", parsed);
    std::string again;
    ConvertRangeListToSoap(parsed, again);
    EXPECT_EQ("1-2,7", again);

    GString shifted;
    // The last argument is added to every number, so with 10 the list 1-2,7 becomes 11-12,17.
    FormatRangeList(parsed, shifted, 10);
    EXPECT_EQ("11-12,17", ToStdString(shifted, GUTF8Encoding::GetInstance()));
}

TEST_F(ManagementConversionsTest, DateTimes)
{
    // The arguments run day, month, year, then the time, the sign of the zone and its hours and
    // minutes. The wire form starts with the year and pads to two digits, so 5 and 9 become 05 and
    // 09.
    GDateTime date(17, 12, 2026, 23, 5, 9, +1, 2, 30);
    GCVAServiceSoap::DateTime wire;
    ConvertDateTimeToSoap(date, wire);
    EXPECT_EQ("D:20261217230509+02'30'", wire.mDateTime);
    GDateTime back(true);
    ConvertDateTimeFromSoap(wire, back);
    EXPECT_EQ(date, back);

    // Nothing that is no date reads as the current time.
    const GDateTime fallback(false);
    for (const char* text : {"", "yesterday", "D:", "D:x"})
    {
        GCVAServiceSoap::DateTime bad;
        bad.mDateTime = text;
        // Starts out with the other constructor argument than the fallback, so that equality below
        // comes from the conversion and not from the initial value.
        GDateTime read(true);
        ConvertDateTimeFromSoap(bad, read);
        EXPECT_EQ(fallback, read) << text;
        EXPECT_EQ(1980, read.GetYear()) << text;
        EXPECT_EQ(0, read.GetZoneHours()) << text;
    }

    tm record{};
    // A tm counts months from 0 and years from 1900, which makes December 2026 month 11 of year
    // 126; the round trip shows that both directions agree.
    ConvertDateTimeToTm(date, record);
    GDateTime fromTm(true);
    ConvertTmToDateTime(record, fromTm);
    EXPECT_EQ(date, fromTm);
}

TEST_F(ManagementConversionsTest, UsersAndUserLists)
{
    GCVAServiceSoap::User lower;
    lower.mLogonName = "jdoe";
    lower.mDisplayName = "John Doe";
    GCVASUser user;
    ConvertUserFromSoap(lower, user);
    // A login name from the wire is taken as it is, without the change to capitals that a
    // looked-up account gets.
    EXPECT_EQ(GString("jdoe"), user.GetLogonName());

    GTable<GCVASUser> table;
    table.Append(GCVASUser(GString("A"), GString("Anne")));
    table.Append(GCVASUser(GString("B"), GString::FromUTF8("B\xC3\xA9")));
    GCVASResult<GTable<GCVASUser>> result;
    result.mValue = table;
    GCVAServiceSoap::UserListRV wire;
    // Five records beforehand show that the list is cut to the two users of the table.
    wire.mUsers.resize(5);
    ConvertUserListRVToSoap(result, wire);
    ASSERT_EQ(2u, wire.mUsers.size());
    EXPECT_EQ("A", wire.mUsers[0].mLogonName);
    EXPECT_EQ("B\xC3\xA9", wire.mUsers[1].mDisplayName);

    GCVASResult<GTable<GCVASUser>> back;
    // The same check for the way back: the old user must be gone, not followed by the new ones.
    back.mValue.Append(GCVASUser(GString("OLD"), GString("old")));
    ConvertUserListRVFromSoap(wire, back);
    ASSERT_EQ(2, back.mValue.GetCount());
    EXPECT_EQ(table[0], back.mValue[0]);
    EXPECT_EQ(table[1], back.mValue[1]);
    EXPECT_TRUE(back.mError.IsEmpty());

    GCVASResult<GCVASUser> single;
    // A result may hold an error and a value together; the error doesn't keep the user from being
    // carried over. With no arguments, its wire form ends after the count 0.
    single.mError = GLngString(kMsgEmptyUserName);
    single.mValue = table[1];
    GCVAServiceSoap::UserRV userRV;
    ConvertUserRVToSoap(single, userRV);
    EXPECT_EQ("s 5206009 0", userRV.mError);
    GCVASResult<GCVASUser> singleBack;
    ConvertUserRVFromSoap(userRV, singleBack);
    EXPECT_EQ(single.mError, singleBack.mError);
    EXPECT_EQ(table[1], singleBack.mValue);
}

} // namespace
