/*
 * Drives the global gDump stream through its whole path: an insertion is gathered in a buffer, a
 * flush hands the message to each output that is switched on, and a message whose level is above
 * the dump level is dropped. The buffer is attached only while some flag is set, so without one
 * the stream is in a failed state. Most tests therefore switch an output on first, capture
 * standard output, write with std::endl and then compare. Others read the log file back, or insert
 * foundation values into ordinary string streams.
 */
#include "foundation/startup/GBasicFramework.h"
#include "foundation/core/GBuffer.h"
#include "foundation/core/GDateTime.h"
#include "foundation/core/GStopwatch.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/files/GPathName.h"
#include "foundation/system/GDumpInserters.h"
#include "foundation/system/GDumpStream.h"
#include "support/DumpTestSupport.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using dumptest::ReadFile;
using GDump::gDump;

namespace
{
// The dump scope is declared after the framework and so ends before it.
class GDumpStreamTest : public ::testing::Test
{
protected:
    GBasicFramework mFramework;
    dumptest::DumpScope mDump;
};

// Lines of text, each with its line end.
std::vector<std::string> Lines(const std::string& text)
{
    // std::getline removes the line end from each entry. Text after the last line end would count
    // as a line too.
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Group 1 is the zone and group 2 everything after the stamp, so tests can compare the message
// without knowing the time.
const std::regex kStampedLine(R"(D:\d{14}(Z|[+-]\d\d'\d\d')(.*))");
} // namespace

TEST_F(GDumpStreamTest, NothingIsWrittenBeforeAnOutputIsOn)
{
    ScratchFolder folder;
    // Setting a path does not switch the file output on; that takes SetFileOutput.
    gDump.SetFilePath(GPathName((folder / "never.log").c_str()));
    testing::internal::CaptureStdout();
    gDump << GDump::TimeStamp << "dropped" << 42 << std::endl;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NE(::access((folder / "never.log").c_str(), F_OK), 0) << "no file without the file output";
    EXPECT_FALSE(gDump.IsWriting());
    EXPECT_TRUE(gDump.fail()) << "without a buffer every insertion fails";
}

TEST_F(GDumpStreamTest, LinesStartWithTheTimeStampInPDFDateForm)
{
    gDump.SetStdoutOutput(true);
    // Taken before and after the writes, so the stamp must lie between the two times whatever the
    // clock shows.
    const GDateTime before(true);
    testing::internal::CaptureStdout();
    gDump << GDump::TimeStamp << " server started on port " << 45100 << std::endl;
    gDump << "GssSoapCalls - " << GDump::TimeStamp << "GetVersion" << std::endl;
    const std::string output = testing::internal::GetCapturedStdout();
    const GDateTime after(true);

    const std::vector<std::string> lines = Lines(output);
    ASSERT_EQ(lines.size(), 2u) << output;
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[0], match, kStampedLine)) << lines[0];
    EXPECT_EQ(match[2].str(), " server started on port 45100");
    GDateTime stamp;
    // Group 2 reaches to the end of the line, so cutting off its length leaves exactly the stamp.
    // SetPDFDate must return 1 for it.
    ASSERT_EQ(stamp.SetPDFDate(GBuffer(lines[0].substr(0, lines[0].size() - match[2].length()).c_str())), 1);
    EXPECT_GE(stamp.Compare(GDateTime(before)), 0);
    EXPECT_LE(stamp.SecondsSince(after), 0.0);
    int sign, hours, minutes;
    GDateTime::GetLocalZone(sign, hours, minutes);
    EXPECT_EQ(stamp.GetZoneHours(), hours) << "the stamp carries the local zone";
    EXPECT_EQ(stamp.GetZoneMinutes(), minutes);

    ASSERT_EQ(lines[1].rfind("GssSoapCalls - D:", 0), 0u) << lines[1];
    // "GssSoapCalls - " has 15 characters. The stamp appears where it is inserted, not only at the
    // start of a line.
    const std::string afterPrefix = lines[1].substr(15);
    EXPECT_TRUE(std::regex_match(afterPrefix, match, kStampedLine)) << lines[1];
    EXPECT_EQ(match[2].str(), "GetVersion");
    EXPECT_EQ(output.find('\r'), std::string::npos) << "lines end with LF alone";
}

TEST_F(GDumpStreamTest, MessagesAboveTheDumpLevelAreDropped)
{
    gDump.SetStdoutOutput(true);
    struct Case
    {
        int dumpLevel;
        int messageLevel;
        bool written;
    };
    // A message is written when its level is not above the dump level. Equal levels pass, as in 3
    // and 3 or 0 and 0; one step above is dropped, as in 5 and 6.
    const Case cases[] = {{3, 3, true}, {3, 5, false}, {5, 5, true}, {5, 6, false},
                          {6, 6, true}, {0, 1, false}, {0, 0, true}, {3, 1, true}};
    for (const Case& c : cases)
    {
        gDump.SetDumpLevel(c.dumpLevel);
        // The capture spans the whole life of the scope, so anything written when the scope ends
        // would be seen as well.
        testing::internal::CaptureStdout();
        {
            GDump::LevelScope level(c.messageLevel);
            EXPECT_EQ(gDump.GetMessageLevel(), c.messageLevel);
            gDump << GDump::TimeStamp << "detail" << std::endl;
        }
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(output.find("detail") != std::string::npos, c.written)
            << "dump level " << c.dumpLevel << ", message level " << c.messageLevel << ": " << output;
        if (!c.written)
        {
            // The stamp is inserted before the text, so a level check on the text alone would
            // leave a bare stamp here.
            EXPECT_EQ(output, "") << "not even the time stamp";
        }
        EXPECT_EQ(gDump.GetMessageLevel(), 3) << "the scope restores the level";
    }
    // Scopes nest.
    {
        GDump::LevelScope outer(5);
        {
            GDump::LevelScope inner(6);
            EXPECT_EQ(gDump.GetMessageLevel(), 6);
        }
        // The inner scope goes back to the level it found, 5, and not to the usual 3.
        EXPECT_EQ(gDump.GetMessageLevel(), 5);
    }
    EXPECT_EQ(gDump.GetMessageLevel(), 3);
}

TEST_F(GDumpStreamTest, StandardOutputAndConsoleEachWriteTheMessage)
{
    gDump.SetStdoutOutput(true);
    gDump.SetConsoleOutput(true);
    testing::internal::CaptureStdout();
    gDump << "twice" << std::endl;
    // The console output also ends up on standard output here, so with both on the message appears
    // once for each.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "twice\ntwice\n");
    EXPECT_EQ(gDump.GetOutputFlags(), GDump::kStdoutOutput | GDump::kConsoleOutput);
}

TEST_F(GDumpStreamTest, TheLastOutputOffDetachesTheBuffer)
{
    ScratchFolder folder;
    gDump.SetFilePath(GPathName((folder / "run.log").c_str()));
    gDump.SetStdoutOutput(true);
    gDump.SetFileOutput(true);
    // Switched on and off with no message in between. The file is opened for a message and not by
    // the switch, so the check below finds none.
    gDump.SetFileOutput(false);
    EXPECT_TRUE(gDump.good()) << "standard output keeps the buffer";
    testing::internal::CaptureStdout();
    gDump << "still here" << std::endl;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "still here\n");
    EXPECT_NE(::access((folder / "run.log").c_str(), F_OK), 0);

    // Flags without a destination keep the stream on but write nowhere.
    gDump.SetSoapFlag(true);
    // The soap flag is already set at this point, so the flags do not reach zero and the buffer
    // stays attached.
    gDump.SetStdoutOutput(false);
    EXPECT_TRUE(gDump.good());
    testing::internal::CaptureStdout();
    gDump << "nowhere" << std::endl;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    gDump.SetSoapFlag(false);
    EXPECT_TRUE(gDump.fail()) << "no flag left: the buffer is gone";
    EXPECT_EQ(gDump.GetOutputFlags(), 0);

    // Text not flushed when the last output goes is not written later.
    gDump.SetStdoutOutput(true);
    // No flush here, so the text waits in the buffer. Switching off the only output must discard
    // it, or it would come out in front of "fresh".
    gDump << "pending";
    gDump.SetStdoutOutput(false);
    gDump.SetStdoutOutput(true);
    testing::internal::CaptureStdout();
    gDump << "fresh" << std::endl;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "fresh\n");
}

TEST_F(GDumpStreamTest, FileIsPrivateAppendedAndReopenedForEveryMessage)
{
    ScratchFolder folder;
    const std::string path = folder / "run.log";
    gDump.SetFilePath(GPathName(path.c_str()));
    gDump.SetFileOutput(true);
    gDump << "first" << std::endl;
    struct stat status;
    // The mode can be checked only now, because the first message is what creates the file.
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u) << "the log is created private";
    gDump << "second" << std::endl;
    EXPECT_EQ(ReadFile(path), "first\nsecond\n");

    // Another process may take the file away; the next message makes a new one.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    // Only "third" is found afterwards. A file kept open between messages would have sent this
    // line to the removed file instead.
    gDump << "third" << std::endl;
    EXPECT_EQ(ReadFile(path), "third\n");

    // A link in the file's place is not followed.
    const std::string target = folder / "target";
    {
        std::ofstream(target) << "keep";
    }
    // The name has to be free, since symlink fails on an existing path.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    gDump << "fourth" << std::endl;
    EXPECT_EQ(ReadFile(target), "keep");

    // A folder that does not exist skips the file quietly.
    gDump.SetFilePath(GPathName((folder / "missing/run.log").c_str()));
    // A second output shows that a file that cannot be opened does not hold the message back
    // elsewhere.
    gDump.SetStdoutOutput(true);
    testing::internal::CaptureStdout();
    gDump << "fifth" << std::endl;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "fifth\n");
    // The path survives the failure, so later messages still use it.
    EXPECT_EQ(gDump.GetFilePath(), GPathName((folder / "missing/run.log").c_str()));
}

TEST_F(GDumpStreamTest, TextOutsideASCIIReachesStdoutAsUTF8AndTheFileAsASCII)
{
    ScratchFolder folder;
    const std::string path = folder / "run.log";
    gDump.SetFilePath(GPathName(path.c_str()));
    gDump.SetFileOutput(true);
    gDump.SetStdoutOutput(true);
    testing::internal::CaptureStdout();
    // The text holds a two-byte and a three-byte UTF-8 character, written as escapes so that the
    // encoding of the source does not matter.
    gDump << GString::FromUTF8("caf\xC3\xA9 \xE2\x82\xAC") << std::endl;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "caf\xC3\xA9 \xE2\x82\xAC\n");
    const std::string file = ReadFile(path);
    // Only the ASCII start is compared; how the other characters are replaced is left open.
    EXPECT_EQ(file.rfind("caf", 0), 0u) << file;
    // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and pass
    // the check.
    for (unsigned char c : file)
        EXPECT_LT(c, 0x80) << "the file is written in ASCII: " << file;
}

TEST_F(GDumpStreamTest, FoundationValuesHaveTextForms)
{
    std::ostringstream out;
    out << GString::FromUTF8("gr\xC3\xBC\xC3\x9F") << "|";
    // All 7 bytes are in the buffer, but the text form stops at the zero byte and gives "abc".
    out << GBuffer("abc\0def", 7) << "|";
    // The path is written in its reduced form: "a/.." cancels out and /tmp/b remains.
    out << GPathName("/tmp/a/../b") << "|";
    // The last three arguments are the zone's sign, hours and minutes: 1, 1, 0 becomes +01'00'.
    out << GDateTime(31, 1, 2024, 23, 59, 59, 1, 1, 0) << "|";
    // Never started, so the elapsed time is a fixed 0 and the text can be compared exactly.
    GStopwatch stopwatch;
    out << stopwatch;
    EXPECT_EQ(out.str(), "gr\xC3\xBC\xC3\x9F|abc|/tmp/b|D:20240131235959+01'00'|Elapsed seconds: 0");

    std::ostringstream message;
    message << GSimpleException(40068);
    EXPECT_NE(message.str().find("Invalid path"), std::string::npos) << message.str();

    // On another stream the time stamp is always written.
    std::ostringstream stamped;
    // No dump output is on in this test, so the stamp does not depend on the state of gDump.
    stamped << GDump::TimeStamp;
    EXPECT_TRUE(std::regex_match(stamped.str(), kStampedLine)) << stamped.str();
}

TEST_F(GDumpStreamTest, ThreadsWriteWholeInsertions)
{
    gDump.SetStdoutOutput(true);
    testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // The lambda takes t by value, because the loop changes it while the thread runs.
        threads.emplace_back(
            [t]
            {
                // Number, text and line end are joined into one string first. Only a single
                // insertion stays whole; a chain of several could be mixed with those of other
                // threads.
                for (int i = 0; i < 200; ++i)
                    gDump << ("thread " + std::to_string(t) + " line " + std::to_string(i) + "\n")
                          << std::flush;
            });
    }
    // Every thread must have finished before the capture is read, or lines would be missing.
    for (std::thread& thread : threads)
        thread.join();
    const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStdout());
    // 4 threads with 200 lines each. The count finds lost or split lines, and the pattern below
    // finds mixed ones.
    ASSERT_EQ(lines.size(), 800u);
    const std::regex whole(R"(thread \d line \d+)");
    for (const std::string& line : lines)
        EXPECT_TRUE(std::regex_match(line, whole)) << line;
}

TEST_F(GDumpStreamTest, ExceptionsAreLoggedAtTheEdge)
{
    gDump.SetStdoutOutput(true);
    testing::internal::CaptureStdout();
    try
    {
        throw GSimpleException(40068);
    }
    catch (...)
    {
        // Takes only a label and finds the exception itself, so it has to be called while the
        // handler is still active.
        GDump::LogCurrentException("timer");
    }
    try
    {
        throw std::runtime_error("bad state");
    }
    catch (...)
    {
        GDump::LogCurrentException("timer");
    }
    const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStdout());
    ASSERT_EQ(lines.size(), 2u);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[0], match, kStampedLine));
    // A foundation exception is logged with its number and its message text. The standard
    // exception below has no number, so only its own text follows the label.
    EXPECT_EQ(match[2].str().rfind(" timer: exception 40068: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("Invalid path"), std::string::npos) << lines[0];
    ASSERT_TRUE(std::regex_match(lines[1], match, kStampedLine));
    EXPECT_EQ(match[2].str(), " timer: bad state");
}
