// A preset file whose name is not UTF-8 (any bytes are allowed on Linux):
// synchronisation answers, log lines and printed exception texts name it
// with its stray bytes written as \xNN instead of losing the whole text.

#include "foundation/files/GCommandArgs.h"
#include "foundation/system/GDumpStream.h"
#include "foundation/tests/support/DumpTestSupport.h"
#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "foundation/text/GStdStringBridge.h"
#include "protocol/management/conversions/ManagementMessages.h"
#include "server/app/GCVSCommandLine.h"
#include "server/net/PeerLogText.h"
#include "server/core/GLngException.h"
#include "server/core/GService.h"
#include "server/handlers/MapSynchronizationError.h"
#include "server/presets/PresetCollection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const char kReadable[] = "/srv/presets/caf\\xE9.val";

class ReadableErrorTextTest : public FoundationTest
{
protected:
    static void SetUpTestSuite()
    {
        FoundationTest::SetUpTestSuite();
        RegisterManagementMessages();
    }

    // The name as the disk gives it, its last part in Latin-1.
    static GString LatinName() { return ToGPathName("/srv/presets/caf\xE9.val").GetString(); }

    static void ThrowNoAccess() { throw GLngException(kMsgNoReadAccessFor, LatinName()); }
};

// Lets the test call what the service calls on a fatal exception.
class PrintingService : public GService
{
public:
    using GService::GService;
    using GService::HandleException;
};

bool Holds(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(ReadableErrorTextTest, SynchronisationAnswersNameTheFile)
{
    GCVCServiceSoap::ReturnValue answer;
    GCVCServiceSoap::BoolReturnValue boolAnswer;
    std::string described;
    try
    {
        ThrowNoAccess();
    }
    catch (...)
    {
        MapSynchronizationError(answer);
        MapSynchronizationError(boolAnswer, GString("enUS"));
        described = DescribeSyncException();
    }
    const std::string text = std::string("No read access for ") + kReadable + ".";
    EXPECT_EQ(text, answer.mException);
    EXPECT_TRUE(Holds(answer.mExceptionID, kReadable)) << answer.mExceptionID;
    EXPECT_TRUE(Holds(boolAnswer.mLngError, kReadable)) << boolAnswer.mLngError;
    EXPECT_EQ(text, boolAnswer.mTranslatedError);
    EXPECT_FALSE(boolAnswer.mBool);
    EXPECT_EQ(text, described);
}

TEST_F(ReadableErrorTextTest, LogLinesNameTheFile)
{
    EXPECT_EQ(kReadable, PeerLogText(LatinName()));

    dumptest::DumpScope scope;
    ScratchFolder folder;
    const std::string log = folder / "dump.log";
    GDump::gDump.SetFilePath(ToGPathName(log));
    GDump::gDump.SetFileOutput(true);
    LogException(GLngException(kMsgNoReadAccessFor, LatinName()));
    GDump::gDump.SetFileOutput(false);
    const std::string text = dumptest::ReadFile(log);
    EXPECT_TRUE(Holds(text, std::string(" No read access for ") + kReadable + ".\n")) << text;
}

TEST_F(ReadableErrorTextTest, PrintedTextsNameTheFile)
{
    // An exception that ends the service is printed on the console.
    std::vector<std::string> words = {"/srv/prog"};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    PrintingService service(static_cast<int>(argv.size()), argv.data());
    testing::internal::CaptureStdout();
    service.HandleException(GLngException(kMsgNoReadAccessFor, LatinName()));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string("No read access for ") + kReadable + ".\n", printed);

    // An option that is no option is named back.
    std::string program = "QuarlexCorvaneServer";
    std::string option = "-caf\xE9";
    char* options[] = {program.data(), option.data()};
    GCommandArgs args(2, options);
    GCVSCommandLine line;
    ParseServerCommandLine(args.GetArguments(), line);
    EXPECT_TRUE(Holds(line.mOutput, "Unsupported option: -caf\\xE9\n")) << line.mOutput;
}
} // namespace
