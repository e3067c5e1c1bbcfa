// A preset file whose name is not UTF-8 (any bytes are allowed on Linux):
// management answers name it with its stray bytes written as \xNN instead
// of losing the whole text.

#include "foundation/tests/support/FoundationTest.h"
#include "foundation/text/GStdStringBridge.h"
#include "protocol/management/conversions/ManagementConversions.h"
#include "protocol/management/conversions/ManagementMessages.h"
#include "server/core/GLngException.h"
#include "server/handlers/MapManagementError.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const char kReadable[] = "/srv/presets/caf\\xE9.val";

class ReadableManagementErrorTest : public FoundationTest
{
protected:
    static void SetUpTestSuite()
    {
        FoundationTest::SetUpTestSuite();
        RegisterManagementMessages();
    }
};

TEST_F(ReadableManagementErrorTest, ManagementAnswersNameTheFile)
{
    GCVAServiceSoap::ReturnValue answer;
    std::string described;
    try
    {
        // The name as the disk gives it, its last part in Latin-1.
        throw GLngException(kMsgNoReadAccessFor, ToGPathName("/srv/presets/caf\xE9.val").GetString());
    }
    catch (...)
    {
        MapManagementError(answer);
        described = DescribeCurrentException();
    }
    GLngString back;
    ConvertErrorFromSoap(answer, back);
    EXPECT_EQ(kMsgNoReadAccessFor, back.GetStringID()) << answer.mError;
    EXPECT_EQ(std::string("No read access for ") + kReadable + ".", ToReadableUTF8(back.GetText()));
    EXPECT_EQ(std::string("No read access for ") + kReadable + ".", described);
}

} // namespace
