// A file name that is not UTF-8 (any bytes are allowed on Linux) reaches an
// answer with its stray bytes written as \xNN, instead of emptying the text.

#include "protocol/management/conversions/ManagementConversions.h"
#include "protocol/management/conversions/ManagementMessages.h"

#include "foundation/tests/support/FoundationTest.h"
#include "foundation/text/GStdStringBridge.h"
#include "foundation/text/GUTF8Encoding.h"

#include <string>

namespace
{

class ReadableSoapTextTest : public FoundationTest
{
protected:
    static void SetUpTestSuite()
    {
        FoundationTest::SetUpTestSuite();
        // Comes after the base setup and before the first test, because the tests expect full
        // English texts for message IDs.
        RegisterManagementMessages();
    }
};

// A path read from the disk, its last name in Latin-1.
GPathName LatinPath()
{
    // 0xE9 is "é" in Latin-1. Followed by "." it is no valid UTF-8 sequence, which makes it the
    // stray byte of these tests.
    return ToGPathName("/srv/presets/caf\xE9.val");
}

// Gives UTF-8 bytes that can be compared with plain literals.
std::string Utf8(const GString& text)
{
    return ToStdString(text, GUTF8Encoding::GetInstance());
}

TEST_F(ReadableSoapTextTest, TextsAndPathsWriteStrayBytesAsHex)
{
    // The doubled backslash is C++ escaping; the text holds the four characters \xE9.
    EXPECT_EQ("/srv/presets/caf\\xE9.val", StringToSoap(LatinPath().GetString()));
    std::string path;
    ConvertPathToSoap(LatinPath(), path);
    EXPECT_EQ("/srv/presets/caf\\xE9.val", path);
    // UTF-8 names stay as they are.
    ConvertPathToSoap(ToGPathName("/srv/caf\xC3\xA9.val"), path);
    // C3 A9 is "é" as valid UTF-8, so neither byte may be escaped.
    EXPECT_EQ("/srv/caf\xC3\xA9.val", path);
}

TEST_F(ReadableSoapTextTest, MessageArgumentsStayReadableAndTheFormStaysWhole)
{
    // The path goes in once as a path argument and once, below, as a string argument, so both
    // kinds are covered.
    GLngString nested(kMsgNoReadAccessFor);
    nested.AddArgument(LatinPath());
    GLngString message(kMsgUserAlreadyExists);
    message.AddArgument(GPathName(LatinPath()).GetString());

    struct Row
    {
        GLngString mMessage;
        std::string mText;
    };
    // A message made from plain text, without a registered ID, has to survive the round trip too.
    GLngString literal(LatinPath().GetString());
    GLngString outer(kMsgServerSettingFailed);
    outer.AddArgument(GLngString(nested));
    const Row rows[] = {
        {message, "Could not add user /srv/presets/caf\\xE9.val. User already exists."},
        {nested, "No read access for /srv/presets/caf\\xE9.val."},
        {literal, "/srv/presets/caf\\xE9.val"},
    };
    for (const Row& row : rows)
    {
        std::string wire;
        ConvertMessageToSoap(row.mMessage, wire);
        GLngString back;
        ConvertMessageFromSoap(wire, back);
        // The ID must survive as well as the text: if the message were flattened into plain text,
        // the text comparison alone would not notice.
        EXPECT_EQ(row.mMessage.GetStringID(), back.GetStringID()) << wire;
        EXPECT_EQ(row.mText, Utf8(back.GetText())) << wire;
    }

    // A nested message keeps its own readable path.
    std::string wire;
    ConvertMessageToSoap(outer, wire);
    GLngString back;
    ConvertMessageFromSoap(wire, back);
    // These two checks stop the test before a missing argument or a null message is used below.
    ASSERT_EQ(1, back.GetArgumentCount()) << wire;
    ASSERT_NE(nullptr, back.GetArgument(0).GetMessage()) << wire;
    EXPECT_EQ("No read access for /srv/presets/caf\\xE9.val.",
              Utf8(back.GetArgument(0).GetMessage()->GetText()));
}

TEST_F(ReadableSoapTextTest, ErrorFieldsCarryTheName)
{
    GLngString error(kMsgNoReadAccessFor);
    error.AddArgument(LatinPath());
    GCVAServiceSoap::ReturnValue answer;
    ConvertErrorToSoap(error, answer);
    // Searches for a part only, since mError holds the message's wire form and not its finished
    // text.
    EXPECT_NE(std::string::npos, answer.mError.find("caf\\xE9.val")) << answer.mError;
}

} // namespace
