// The server's options, parsed in-process: modes, messages and port lists.

#include "foundation/core/GBasicFramework.h"
#include "foundation/tests/support/DumpTestSupport.h"
#include "foundation/text/GUTF8Encoding.h"
#include "server/app/GCVSCommandLine.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// Writes ports with a comma between entries and a hyphen within ranges, as in "41500,41502-41504",
// so that a list can be compared as text. The bytes are held in a local until the returned string
// has copied them.
std::string Text(const GRangeList& list)
{
    GString text;
    list.ToText(text, 0, GString(","), GString("-"));
    const GBuffer bytes = text.GetBytes(GUTF8Encoding::GetInstance());
    return bytes.GetCString();
}

// Parses the words as if typed after a program name, which takes the first place in the table. The
// stored list is read first, so a valid -mp replaces it and a failing one leaves it in place.
GCVSCommandLine Parse(const std::vector<std::string>& words, const char* storedManage = "")
{
    GTable<GString> arguments;
    arguments.Append(GString("QuarlexCorvaneServer"));
    for (const std::string& word : words)
        arguments.Append(GString::FromUTF8(word.c_str()));
    GCVSCommandLine line;
    line.mManagePorts = ReadStoredPortList(GString(storedManage), kDefaultManagePorts);
    ParseServerCommandLine(arguments, line);
    return line;
}

class GCVSCommandLineTest : public ::testing::Test
{
protected:
    void SetUp() override { GBasicFramework::Initialize(); }
    void TearDown() override { GBasicFramework::Terminate(); }
    dumptest::DumpScope mDump;
};
} // namespace

TEST_F(GCVSCommandLineTest, OptionTable)
{
    // One command line with its stored manage ports and the expected result. Mode 1 comes from -v
    // or -version, mode 2 from -h and from the errors, and 0 from lines with neither. The port
    // lists are written as Text renders them.
    struct Case
    {
        std::vector<std::string> words;
        const char* stored;
        int mode;
        const char* output;
        const char* manage;
        const char* sync;
    };
    // Between -h and -v the first one decides, but an error sets mode 2 even after -v. A stored
    // value that is no port list, such as 70000 or R1, falls back to the default without a
    // message, while the same value after -mp or -sp is reported. The word "default" returns to
    // the built-in range even when 42000 is stored.
    const Case cases[] = {
        {{}, "", 0, "", "41500-41505", "50905-50910"},
        {{}, "42000", 0, "", "42000", "50905-50910"},
        {{}, "70000", 0, "", "41500-41505", "50905-50910"},
        {{}, "R1", 0, "", "41500-41505", "50905-50910"},
        {{"-h"}, "", 2, "", "41500-41505", "50905-50910"},
        {{"-v", "-h"}, "", 1, "", "41500-41505", "50905-50910"},
        {{"-h", "-v"}, "", 2, "", "41500-41505", "50905-50910"},
        {{"-version"}, "", 1, "", "41500-41505", "50905-50910"},
        {{"-mp"}, "", 2, "Missing argument for -mp\n", "41500-41505", "50905-50910"},
        {{"-mp", "-v"}, "", 2, "Missing argument for -mp\n", "41500-41505", "50905-50910"},
        {{"-mp", "default"}, "42000", 0, "", "41500-41505", "50905-50910"},
        {{"-mp", "41500,41502-41504"}, "", 0, "", "41500,41502-41504", "50905-50910"},
        {{"-sync_port", "6000"}, "", 0, "", "41500-41505", "6000"},
        {{"-mp", "abc"}, "42000", 2, "Invalid port for option -mp\n", "42000", "50905-50910"},
        {{"-mp", "0"}, "", 2, "Invalid port for option -mp\n", "41500-41505", "50905-50910"},
        {{"-mp", "70000"}, "", 2, "Invalid port for option -mp\n", "41500-41505", "50905-50910"},
        {{"-mp", "5-"}, "", 2, "Invalid port for option -mp\n", "41500-41505", "50905-50910"},
        {{"-sp", "-"}, "", 2, "Invalid port for option -sp\n", "41500-41505", "50905-50910"},
        {{"-sp", "R1"}, "", 2, "Invalid port for option -sp\n", "41500-41505", "50905-50910"},
        {{"-sa", "1.2.3.4"},
         "",
         2,
         "\nUnsupported option: -sa\n\nUnsupported option: 1.2.3.4\n",
         "41500-41505",
         "50905-50910"},
        {{"-v", "-i"}, "", 2, "\nUnsupported option: -i\n", "41500-41505", "50905-50910"},
    };
    for (const Case& c : cases)
    {
        std::string name;
        // Joins the words so that a failure names its row.
        for (const std::string& word : c.words)
            name += word + " ";
        const GCVSCommandLine line = Parse(c.words, c.stored);
        EXPECT_EQ(c.mode, line.mMode) << name;
        EXPECT_EQ(c.output, line.mOutput) << name;
        EXPECT_EQ(c.manage, Text(line.mManagePorts)) << name;
        EXPECT_EQ(c.sync, Text(line.mSyncPorts)) << name;
        // No row gives the shared folder option, so the flag must stay unset throughout.
        EXPECT_FALSE(line.mHasSharedFolder) << name;
    }
}

TEST_F(GCVSCommandLineTest, SharedPreferencesFolderAndDebugOptions)
{
    // The folder name contains a space and arrives as a single word; the -v after it must still be
    // seen.
    GCVSCommandLine line = Parse({"-zvk_GlobalSharedVelmoraPreferences", "/tmp/shared prefs", "-v"});
    EXPECT_TRUE(line.mHasSharedFolder);
    EXPECT_EQ("/tmp/shared prefs",
              std::string(line.mSharedFolder.GetBytes(GUTF8Encoding::GetInstance()).GetCString()));
    EXPECT_EQ(1, line.mMode);

    // Without a value the option is passed over; the next option still counts.
    line = Parse({"-zvk_GlobalSharedVelmoraPreferences", "-h"});
    EXPECT_FALSE(line.mHasSharedFolder);
    EXPECT_EQ(2, line.mMode);

    // A debug option takes its value; neither is unsupported.
    line = Parse({"-dl", "5"});
    EXPECT_EQ(0, line.mMode);
    EXPECT_EQ("", line.mOutput);
    EXPECT_TRUE(IsServerOption(GString("-dl")));
    EXPECT_TRUE(IsServerOption(GString("-manage_port")));
    EXPECT_FALSE(IsServerOption(GString("-sa")));
}

TEST_F(GCVSCommandLineTest, PortListsTriedInOrder)
{
    const GCVSCommandLine line = Parse({"-mp", "41500,41502-41504"});
    std::vector<int> order;
    // GetNext(-1) gives the first port, and at the end of the list GetNext returns its own
    // argument, which stops the loop. Here port runs 41500, 41502, 41503, 41504 and then 41504
    // again, equal to previous.
    for (int port = line.mManagePorts.GetNext(-1), previous = -1; port != previous;
         previous = port, port = line.mManagePorts.GetNext(port))
        order.push_back(port);
    EXPECT_EQ((std::vector<int>{41500, 41502, 41503, 41504}), order);
}
