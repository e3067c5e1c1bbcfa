/*
 * Feeds command lines to GDump::ProcessDebugOption and checks the three things it can change: the
 * argument index, the caller's bool and the global gDump stream. The index carries the progress: a
 * processed option moves it past itself and the value it took, and a refused argument leaves it
 * alone for the program. Because gDump is shared by the whole process, loops over several cases
 * reset it each round. The later tests go from parsing to effect, by logging in this process, by
 * starting a separate logger program and reading its output through a pipe, and by sending an
 * assert report to the dump.
 */
#include "foundation/startup/GBasicFramework.h"
#include "foundation/files/GCommandArgs.h"
#include "foundation/files/GPathName.h"
#include "foundation/system/GDebugAssertHandler.h"
#include "foundation/system/GDebugOptions.h"
#include "foundation/system/GDumpStream.h"
#include "foundation/text/GUTF8Encoding.h"
#include "support/DumpTestSupport.h"
#include "support/EnvironmentScope.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <regex>
#include <string>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using dumptest::ReadFile;
using GDump::gDump;

namespace
{
GTable<GString> Arguments(std::initializer_list<const char*> texts)
{
    GTable<GString> table;
    for (const char* text : texts)
        table.Append(GString::FromUTF8(text));
    return table;
}

// The program's own options in these tests.
bool IsProgramOption(const GString& text)
{
    // Whole-text comparison. ProcessDebugOption gets this function so that it can tell a value
    // from the program's next option: after "-dl", the text "-service" is left alone, while "5" is
    // taken.
    return text == GString("-service") || text == GString("-port");
}

// Members are destroyed in reverse order, so mDump goes while mFramework still exists. Keep the
// framework declared first.
class GDebugOptionsTest : public ::testing::Test
{
protected:
    // Processes the argument at index and reports what moved.
    bool Process(const GTable<GString>& arguments, int32_t& index, bool& flag)
    {
        // Both index and flag are passed by reference and carry results back, so callers set them
        // before each independent call.
        return GDump::ProcessDebugOption(arguments, &IsProgramOption, index, flag);
    }

    GBasicFramework mFramework;
    dumptest::DumpScope mDump;
};
} // namespace

TEST_F(GDebugOptionsTest, OptionsSwitchTheirOutputsAndConsumeTheirValues)
{
    struct Case
    {
        std::vector<const char*> arguments;
        // Counted from a start at 0: 1 means the option alone was consumed, 2 means its value went
        // with it.
        int32_t indexAfter;
        // The flag goes in as true, so only the rows with false (-ds, -dc and -c) show the option
        // changing it.
        bool flagAfter;
        int32_t flags;
        int32_t level;
    };
    // The -dl rows fix how a level is read. 0, 5 and 6 are accepted; 9 and -1 are consumed but
    // leave the level at 3. Leading digits count, so "4x" gives 4 and "x" gives 0. A following
    // option is not a value, so the index stops at 1. "-da" takes no value at all, which is why
    // its "5" stays unread.
    const Case cases[] = {
        {{"-ds"}, 1, false, GDump::kStdoutOutput, 3},
        {{"-dc"}, 1, false, GDump::kConsoleOutput, 3},
        {{"-dd"}, 1, true, GDump::kSyslogOutput, 3},
        {{"-dlog"}, 1, true, GDump::kClogOutput, 3},
        {{"-de"}, 1, true, GDump::kDeFlag, 3},
        {{"-dsoap"}, 1, true, GDump::kSoapFlag, 3},
        {{"-c"}, 1, false, 0, 3},
        {{"-da", "5"}, 1, true, 0, 3},
        {{"-dl", "5"}, 2, true, 0, 5},
        {{"-dl", "0"}, 2, true, 0, 0},
        {{"-dl", "6"}, 2, true, 0, 6},
        {{"-dl", "9"}, 2, true, 0, 3},
        {{"-dl", "-1"}, 2, true, 0, 3},
        {{"-dl", "4x"}, 2, true, 0, 4},
        {{"-dl", "x"}, 2, true, 0, 0},
        {{"-dl"}, 1, true, 0, 3},
        {{"-dl", "-ds"}, 1, true, 0, 3},
        {{"-dl", "-service"}, 1, true, 0, 3},
        {{"-dw", "0"}, 2, true, 0, 3},
        {{"-dw", "-1"}, 2, true, 0, 3},
        {{"-dw", "now"}, 2, true, 0, 3},
    };
    for (const Case& c : cases)
    {
        // Without the reset the output flags would add up over the rows: after "-ds", the "-dc"
        // row would see both bits set.
        dumptest::ResetDump();
        GTable<GString> arguments;
        for (const char* text : c.arguments)
            arguments.Append(GString::FromUTF8(text));
        int32_t index = 0;
        bool flag = true;
        EXPECT_TRUE(Process(arguments, index, flag)) << c.arguments[0];
        EXPECT_EQ(index, c.indexAfter) << c.arguments[0];
        EXPECT_EQ(flag, c.flagAfter) << c.arguments[0];
        EXPECT_EQ(gDump.GetOutputFlags(), c.flags) << c.arguments[0];
        EXPECT_EQ(gDump.GetDumpLevel(), c.level) << c.arguments[0] << " " << c.arguments.size();
    }
}

TEST_F(GDebugOptionsTest, LevelWithoutAValueKeepsTheLevel)
{
    // A level other than the 3 seen in the table above, so that keeping the level can be told from
    // going back to 3.
    gDump.SetDumpLevel(5);
    const GTable<GString> arguments = Arguments({"-dl", "-port"});
    int32_t index = 0;
    bool flag = true;
    EXPECT_TRUE(Process(arguments, index, flag));
    EXPECT_EQ(index, 1) << "the program's option stays for the program";
    EXPECT_EQ(gDump.GetDumpLevel(), 5);
}

TEST_F(GDebugOptionsTest, OtherArgumentsAreNotConsumed)
{
    // Near misses of real options: wrong case, a trailing blank, a missing dash, an empty text and
    // extra letters. Options match only as a whole and with exact case.
    const GTable<GString> arguments = Arguments({"-service", "-d", "-DS", "-ds ", "ds", "", "-dlx"});
    for (int32_t i = 0; i < arguments.GetCount(); ++i)
    {
        // A copy, so that a wrongly moved index shows up in the comparison with i and cannot upset
        // the loop.
        int32_t index = i;
        bool flag = true;
        EXPECT_FALSE(Process(arguments, index, flag)) << i;
        EXPECT_EQ(index, i);
        EXPECT_TRUE(flag);
        EXPECT_FALSE(GDump::IsDebugOption(arguments[i])) << i;
    }
    // The table has 7 entries, so 7 is the first index past the end. The call must return false
    // there and not read an argument.
    int32_t index = 7;
    bool flag = true;
    EXPECT_FALSE(Process(arguments, index, flag)) << "past the end";
    EXPECT_EQ(gDump.GetOutputFlags(), 0);
    for (const char* option :
         {"-c", "-da", "-dt", "-dc", "-dd", "-df", "-ds", "-dlog", "-dw", "-dl", "-de", "-dsoap"})
        EXPECT_TRUE(GDump::IsDebugOption(GString(option))) << option;
}

TEST_F(GDebugOptionsTest, FileOptionTakesAPathAndMakesItsFolder)
{
    ScratchFolder folder;
    // Two folder levels are missing, so making only the last one would not be enough.
    const std::string path = folder / "logs/deeper/run.log";
    const GTable<GString> arguments = Arguments({"-df", path.c_str(), "-dl", "4"});
    int32_t index = 0;
    bool flag = true;
    ASSERT_TRUE(Process(arguments, index, flag));
    EXPECT_EQ(index, 2) << "the path is consumed";
    EXPECT_EQ(gDump.GetOutputFlags(), GDump::kFileOutput);
    EXPECT_EQ(gDump.GetFilePath(), GPathName(path.c_str()));
    struct stat status;
    ASSERT_EQ(::stat((folder / "logs/deeper").c_str(), &status), 0) << "missing folders are made";
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    // Continues with the index the first call left: "-dl" is at 2, its value at 3, and the index
    // ends at 4, the size of the table.
    ASSERT_TRUE(Process(arguments, index, flag));
    EXPECT_EQ(index, 4);
    EXPECT_EQ(gDump.GetDumpLevel(), 4);

    gDump << "into the file" << std::endl;
    EXPECT_EQ(ReadFile(path), "into the file\n");
}

TEST_F(GDebugOptionsTest, FileOptionWithoutAPathUsesTheDumpFolder)
{
    ScratchFolder folder;
    // The XDG runtime folder is meant to be open to its owner alone, hence mode 0700.
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0700), 0);
    // The private temporary folder comes from the environment when the
    // foundation starts.
    GBasicFramework::Terminate();
    EnvironmentScope runtime("XDG_RUNTIME_DIR", folder.Path());
    GBasicFramework::Initialize();
    const std::string expected = folder / "Dump/QXDumpfile.log";

    // The three ways a path can be absent: the arguments end, another debug option follows, or one
    // of the program's own options follows.
    for (const auto& arguments :
         {Arguments({"-df"}), Arguments({"-df", "-dl", "5"}), Arguments({"-df", "-service"})})
    {
        // Clears the file flag and path of the round before, so each round has to set them itself.
        dumptest::ResetDump();
        int32_t index = 0;
        bool flag = true;
        ASSERT_TRUE(Process(arguments, index, flag));
        EXPECT_EQ(index, 1) << "nothing after -df is taken as its path";
        EXPECT_EQ(gDump.GetOutputFlags(), GDump::kFileOutput);
        EXPECT_EQ(gDump.GetFilePath(), GPathName(expected.c_str()));
    }
    gDump << "default file" << std::endl;
    EXPECT_EQ(ReadFile(expected), "default file\n");
    struct stat status;
    ASSERT_EQ(::stat(expected.c_str(), &status), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((folder / "Dump").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u) << "the dump folder is private";
}

TEST_F(GDebugOptionsTest, FolderThatCannotBeMadeSwitchesTheFileOff)
{
    ScratchFolder folder;
    // A plain file stands where a folder is needed. Making a folder below it fails for every user,
    // root included, which removing permissions would not ensure.
    const std::string blocker = folder / "file";
    {
        std::ofstream(blocker) << "x";
    }
    const std::string path = blocker + "/sub/run.log";
    const GTable<GString> arguments = Arguments({"-df", path.c_str()});
    int32_t index = 0;
    bool flag = true;
    EXPECT_TRUE(Process(arguments, index, flag)) << "the option still counts as processed";
    // The path is consumed even though it cannot be used, so the program does not meet it as an
    // argument of its own.
    EXPECT_EQ(index, 2);
    EXPECT_EQ(gDump.GetOutputFlags() & GDump::kFileOutput, 0);
}

TEST_F(GDebugOptionsTest, UsageListsTenLinesWithTheIndent)
{
    const GString usage = GDump::GetDebugOptionsUsage(GString("       "));
    GBuffer bytes;
    usage.GetBytes(bytes, GUTF8Encoding::GetInstance());
    // Built from pointer and length, so the text does not depend on a closing zero byte in the
    // buffer.
    const std::string text(bytes.GetData(), static_cast<size_t>(bytes.GetLength()));
    std::vector<std::string> lines;
    size_t start = 0;
    // Each round moves start just past a line end. For "a\nb\n" it goes 0, 2, 4, which is the text
    // size; an unfinished last line would leave start short of it.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every line ends with a line end";
    ASSERT_EQ(lines.size(), 10u);
    for (const std::string& line : lines)
        EXPECT_EQ(line.rfind("       ", 0), 0u) << line;
    EXPECT_EQ(lines[0], "       -c :show console (Windows only).");
    // This line is set one blank deeper than the others, eight instead of seven, and so still
    // passes the check of the indent above.
    EXPECT_EQ(lines[4],
              "        path : Optional. The location of the output file, cross platform description.");
    EXPECT_EQ(lines[9], "       -dsoap: Log the soap communication.");
    EXPECT_EQ(text.find("-dt"), std::string::npos) << "the hidden options are not listed";
}

TEST_F(GDebugOptionsTest, AProgramLogsWithStdoutAndLevelFive)
{
    // A program's argument loop over its real command line.
    const char* argv[] = {"qcserver", "-service", "-ds", "-dl", "5", "-port", "8080"};
    GCommandArgs command(7, const_cast<char**>(argv));
    const GTable<GString>& arguments = command.GetArguments();
    std::vector<std::string> own;
    bool console = true;
    // No step in the loop head: a processed option has already moved the index, and only the
    // program's own arguments are stepped over below. Here 1 is kept, 2 moves to 3, 3 moves to 5,
    // and 5 and 6 are kept. A step in the head would skip arguments.
    for (int32_t index = 1; index < arguments.GetCount();)
    {
        if (GDump::ProcessDebugOption(arguments, &IsProgramOption, index, console))
            continue;
        GBuffer bytes;
        arguments[index].GetBytes(bytes, GUTF8Encoding::GetInstance());
        own.emplace_back(bytes.GetData(), static_cast<size_t>(bytes.GetLength()));
        ++index;
    }
    EXPECT_EQ(own, (std::vector<std::string>{"-service", "-port", "8080"}));
    EXPECT_FALSE(console);

    testing::internal::CaptureStdout();
    gDump << GDump::TimeStamp << " normal" << std::endl;
    {
        // Equal to the level set by "-dl 5", so this line is written. The next scope uses 6, one
        // above, and its line is dropped.
        GDump::LevelScope detail(5);
        gDump << GDump::TimeStamp << " detail" << std::endl;
    }
    {
        GDump::LevelScope detail(6);
        gDump << GDump::TimeStamp << " too much detail" << std::endl;
    }
    const std::string output = testing::internal::GetCapturedStdout();
    // The stamp is D: with 14 digits, then Z or an offset such as +01'00'. The whole output must
    // match, so a third line would fail the test.
    const std::regex expected(R"(D:\d{14}(Z|[+-]\d\d'\d\d') normal\nD:\d{14}(Z|[+-]\d\d'\d\d') detail\n)");
    EXPECT_TRUE(std::regex_match(output, expected)) << output;
}

namespace
{
// Runs the logging program with the arguments; its standard output, or a
// text starting with "failed" when it could not be run or did not end well.
std::string RunLogger(const std::vector<std::string>& arguments)
{
    // Holds bare pointers into program and copies. Both must stay alive and unchanged until the
    // spawn call returns, and the list must end with a null pointer.
    std::vector<char*> argv;
    std::string program = QC_TEST_LOGGER_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies(arguments);
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int output[2];
    if (::pipe(output) != 0)
        return "failed: pipe";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Makes the write end of the pipe the child's standard output. The read end is of no use to
    // the child and is closed there.
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    pid_t child = 0;
    // Returns an error number directly, 0 for success. The child inherits this process's
    // environment.
    const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    std::string text;
    char chunk[512];
    // Read before waiting: a child that fills the pipe would block, and waiting for it first would
    // never end. Reading ends only when no write end is open, so the parent has to close its own
    // copy beforehand.
    for (ssize_t got; (got = ::read(output[0], chunk, sizeof(chunk))) > 0;)
        text.append(chunk, static_cast<size_t>(got));
    ::close(output[0]);
    // Tested only now so that both pipe ends are closed on this path too. With no child the read
    // loop ends at once.
    if (spawned != 0)
        return "failed: spawn";
    int status = 0;
    // Only a normal exit with code 0 counts, so death by a signal fails as well. The number in the
    // text is the raw wait status, not the exit code.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "failed: exit " + std::to_string(status);
    return text;
}
} // namespace

TEST_F(GDebugOptionsTest, AProgramRunWithStdoutAndLevelFiveLogsItsDetailLines)
{
    const std::string stamp = R"(D:\d{14}(Z|[+-]\d\d'\d\d'))";
    // "-service" is the one other argument the logger reports; the three debug arguments are not
    // counted.
    const std::string output = RunLogger({"-ds", "-dl", "5", "-service"});
    const std::regex expected(stamp + " started with 1 other arguments\n" + stamp + " detail\n");
    EXPECT_TRUE(std::regex_match(output, expected)) << output;

    EXPECT_EQ(RunLogger({"-service"}), "") << "without debug options nothing is logged";

    // Without "-dl" the detail line is missing, so it lies above the level the program starts
    // with.
    const std::string normal = RunLogger({"-ds"});
    EXPECT_TRUE(std::regex_match(normal, std::regex(stamp + " started with 0 other arguments\n"))) << normal;

    ScratchFolder folder;
    const std::string file = folder / "logs/run.log";
    // Standard output stays empty because only the file output is on. Level 6 lets the third line
    // through, and the missing logs folder is made by the child.
    EXPECT_EQ(RunLogger({"-dl", "6", "-df", file}), "");
    const std::string logged = ReadFile(file);
    const std::regex all(stamp + " started with 0 other arguments\n" + stamp + " detail\n" + stamp +
                         " more detail\n");
    EXPECT_TRUE(std::regex_match(logged, all)) << logged;
}

TEST_F(GDebugOptionsTest, AssertReportGoesToTheDumpWhenItWrites)
{
    GDebugAssertHandler handler;
    testing::internal::CaptureStdout();
    handler.Assert("count > 0", "GTable.h", 42);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "nothing while the dump is off";

    gDump.SetStdoutOutput(true);
    testing::internal::CaptureStdout();
    handler.Assert("count > 0", "GTable.h", 42);
    // The report is framed by empty lines, one before and one after.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n---> BEGIN ASSERT <---\nCondition  : count > 0\n"
              "File name  : GTable.h\nLine number: 42\n---> End ASSERT <---\n\n");

    // The output stays on; lowering the level to 2 is enough to silence the report that was just
    // written.
    gDump.SetDumpLevel(2);
    testing::internal::CaptureStdout();
    handler.Assert("count > 0", "GTable.h", 42);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the message level is above the dump level";
}
