// Arguments of management calls reach the log as one line each.

#include "foundation/system/GDumpStream.h"
#include "foundation/tests/support/DumpTestSupport.h"
#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "protocol/testsupport/LoopbackHttp.h"
#include "server/app/GCVToolsLayer.h"
#include "server/handlers/GCVTManagerHandlers.h"
#include "server/protocol/tests/support/ServeOnce.h"
#include "server/settings/GCVTSettingsManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
class ManagementLogHygieneTest : public FoundationTest
{
protected:
    void SetUp() override
    {
        // Created before the settings manager, which is set up through the same class, and before
        // the test asks it for the manager services.
        mLayer = std::make_unique<GCVToolsLayer>(GPathName(), true, GPathName());
        GCVToolsLayer::CreateSettingsManager(GPathName(GString::FromUTF8((mScratch / "config").c_str())));
    }
    void TearDown() override { mLayer.reset(); }

    // Declared first and so destroyed last, after the layer and the dump scope.
    ScratchFolder mScratch;
    dumptest::DumpScope mDumpScope;
    std::unique_ptr<GCVToolsLayer> mLayer;
};

TEST_F(ManagementLogHygieneTest, ArgumentsForgeNoLines)
{
    const std::string log = mScratch / "dump.log";
    // The path is set before output is switched on, so the dump goes to the scratch folder from
    // its first line.
    GDump::gDump.SetFilePath(GPathName(GString::FromUTF8(log.c_str())));
    GDump::gDump.SetFileOutput(true);
    GCVTManagerHandlers handlers(GCVToolsLayer::GetManagerServices());
    ServeRaw(handlers, soaptest::MakeSoapRequest("<GCVAS:AddUser><inUserName>x&#13;&#10;forged line"
                                                 "</inUserName></GCVAS:AddUser>"));
    // Switched off before the file is read, so the text checked below is complete and no longer
    // grows.
    GDump::gDump.SetFileOutput(false);

    const std::string text = dumptest::ReadFile(log);
    // A line break right before "forged" would mean that the argument had started a line of its
    // own.
    EXPECT_EQ(std::string::npos, text.find("\nforged")) << text;
    // CR and LF each become one question mark. The closing " )" and the line end show that the
    // whole call stayed on one line.
    EXPECT_NE(std::string::npos, text.find("QCManagerService::AddUser( x??forged line )\n")) << text;
}
} // namespace
